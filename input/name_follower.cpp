/*
 * Follow names a change of the sounding notes at once or parks it in pending_ until Due names it;
 * both go through Name, which also decides what counts as the last chord.
 */
#include "input/name_follower.h"

namespace veltrano {

bool NameFollower::Name(const std::set<int>& shown, double seconds) {
  if (shown == named_) return false;
  // A set replaced sooner becomes the last chord only while there is none: named at 1.00 and left
  // at 1.10 it is passed over, at 1.20 it is kept.
  if (!named_.empty() && (seconds - namedSince_ >= kLastChordAfterSeconds || lastChord_.empty())) lastChord_ = named_;
  named_ = shown;
  namedSince_ = seconds;
  return true;
}

bool NameFollower::Follow(const std::set<int>& now, double seconds, bool steady) {
  if (!steady || now.empty() || named_.empty() || now == named_) {
    waiting_ = false;
    pending_.clear();
    return Name(now, seconds);
  }
  pending_ = now;  // each new set waits its own time
  waiting_ = true;
  waitingSince_ = seconds;
  return false;
}

bool NameFollower::Due(double seconds) {
  if (!waiting_) return false;
  waiting_ = false;
  const std::set<int> shown = std::move(pending_);
  pending_.clear();
  return Name(shown, seconds);
}

void NameFollower::Reset(const std::set<int>& now) {
  named_ = now;
  pending_.clear();
  waiting_ = false;
}

}  // namespace veltrano
