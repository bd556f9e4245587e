// Which notes the chord names follow. Without Steady names, every change of the sounding
// notes at once. With it, a new set replaces the named one only once it has sounded for
// kSteadyNamesSeconds (releases that leave fewer notes too); silence and the first set
// after it are named at once. The last chord is the last set that was named long enough
// to be heard as one, so that keys coming up one by one do not leave a fragment of it.
// Times are the caller's (seconds on any steady clock, or a file's event times).
#pragma once

#include <set>

namespace veltrano {

inline constexpr double kSteadyNamesSeconds = 0.120;
inline constexpr double kLastChordAfterSeconds = 0.150;

class NameFollower {
 public:
  // The sounding notes became `now` at `seconds`. True when the named set changed.
  bool Follow(const std::set<int>& now, double seconds, bool steady);
  // The set that waits has sounded its time (the caller's timer, or the next event at or
  // after DueAt()): it is named. True when the named set changed.
  bool Due(double seconds);
  // The names follow what sounds from now on (Steady names was switched).
  void Reset(const std::set<int>& now);

  bool Waiting() const { return waiting_; }
  double DueAt() const { return waitingSince_ + kSteadyNamesSeconds; }
  const std::set<int>& Pending() const { return pending_; }
  const std::set<int>& Named() const { return named_; }
  const std::set<int>& LastChord() const { return lastChord_; }

 private:
  bool Name(const std::set<int>& shown, double seconds);

  std::set<int> named_, pending_, lastChord_;
  bool waiting_ = false;
  double namedSince_ = 0, waitingSince_ = 0;
};

}  // namespace veltrano
