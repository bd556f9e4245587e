// Harmony only: the chord held under a moving tune keeps its name. A chord struck names
// itself: a set whose notes below its highest make a chord is that chord, with the top
// note when it is one of the chord's tones or a common tension (a seventh, the ninth, the
// thirteenth); a chord of three notes alone is itself. While the notes up to the highest
// of the held chord's stay as they were, only the tune above them moves (or rests, or
// overlaps): the name stays. Notes that make no chord (a bass note alone, the tune alone
// between the hits of a pattern) keep the chord before; silence ends it. No allocation,
// so that the plug-ins' audio side can use it.
#pragma once

#include "input/note_mask.h"

namespace veltrano {

class HarmonyHold {
 public:
  // The notes to name while `now` sounds. `rootOf(notes)` is the root pitch class of the
  // chord `notes` make (three pitch classes or more, named), else -1.
  template <class RootOf>
  const NoteMask& Follow(const NoteMask& now, RootOf rootOf) {
    if (now.Empty()) {
      Reset();
      return named_;
    }
    if (held_ && Below(now, lower_.Highest()) == lower_) return named_;
    if (now.Count() >= 4) {
      NoteMask lower = now;
      const int top = now.Highest();
      lower.Remove(top);
      if (const int root = lower.PitchClassCount() >= 3 ? rootOf(lower) : -1; root >= 0) {
        const int interval = ((top - root) % 12 + 12) % 12;
        const bool tone = (lower.PitchClassMask() >> (top % 12) & 1) != 0;
        const bool tension = interval == 2 || interval == 9 || interval == 10 || interval == 11;
        lower_ = lower;
        held_ = true;
        named_ = tone || tension ? now : lower;
        return named_;
      }
    }
    if (now.PitchClassCount() >= 3 && rootOf(now) >= 0) {
      lower_ = now;
      held_ = true;
      named_ = now;
    } else if (!held_) {
      named_ = now;  // no chord yet: what sounds
    }
    return named_;
  }
  const NoteMask& Named() const { return named_; }
  void Reset() { *this = HarmonyHold(); }

 private:
  // The notes of `notes` at or below `highest`.
  static NoteMask Below(const NoteMask& notes, int highest) {
    if (highest < 0) return {};
    NoteMask below = notes;
    if (highest < 64) {
      below.high = 0;
      below.low &= highest == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (highest + 1)) - 1;
    } else if (highest < 127) {
      below.high &= (std::uint64_t{1} << (highest - 64 + 1)) - 1;
    }
    return below;
  }

  NoteMask named_, lower_;  // what is named; the held chord's notes up to its top
  bool held_ = false;
};

}  // namespace veltrano
