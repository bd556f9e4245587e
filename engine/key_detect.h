// Key detection from what is played: a pitch-class profile weighted by how long each note
// sounds and fading with time, matched against published key profiles over the 24 major
// and minor keys, with a confidence margin and hysteresis. Time comes from the caller
// (the events' times), so the same notes at the same times give the same keys.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/key_context.h"

namespace veltrano {

// Albrecht and Shanahan (2013), Krumhansl and Kessler (1982): major and minor profiles
// from the tonic up.
enum class KeyProfiles { AlbrechtShanahan, KrumhanslKessler };

struct KeyDetectorOptions {
  KeyProfiles profiles = KeyProfiles::AlbrechtShanahan;
  double halfLifeSeconds = 6;  // the profile's memory
  double margin = 0.05;        // a key leads clearly when its correlation is this much higher
  double holdSeconds = 3;       // and keeps that lead this long before the shown key moves
  double minimumSeconds = 1;   // note time heard before any key is named
  // The profile is matched against the keys once this much time has passed since the
  // last match (every Add of a set at least this long): a passage of sets shorter than
  // that (a roll, grace notes, a file that changes every tick) is judged by its last
  // match, which is all a key that must lead for seconds needs, and costs 24 correlations
  // per span instead of per set.
  double matchEverySeconds = 0.05;
};

// The key a pitch-class profile correlates best with, and that correlation, with the
// runner-up's (Pearson correlation with the rotated profile).
struct KeyMatch {
  int tonic = -1;  // pitch class; -1 for no match (an empty profile)
  bool minor = false;
  double score = 0, runnerUp = 0;
};
KeyMatch MatchKey(const std::array<double, 12>& profile, KeyProfiles profiles);

// One of the 30 keys for a tonic and mode: the spelling with fewer accidentals; for six
// (F# and Gb major, D#m and Ebm) the flat one when `preferFlats`.
const KeyInfo* KeyForTonic(int tonic, bool minor, bool preferFlats = false);

class KeyDetector {
 public:
  explicit KeyDetector(KeyDetectorOptions options = {});
  // `notes` (MIDI numbers) sounded together for `seconds`; no notes: time passes in silence.
  void Add(std::span<const int> notes, double seconds);
  // The key shown: null while no key has led clearly (the display behaves as Auto).
  const KeyInfo* Key() const { return key_; }
  // A chord was shown with its root spelled `root` ("F#", "Gb", "C"): the sharps and flats
  // of the recent chords decide how F# and Gb major, D#m and Ebm are spelled (sharps until
  // a chord says otherwise).
  void HearSpelling(std::string_view root);
  void Reset();
  const std::array<double, 12>& Profile() const { return profile_; }

 private:
  KeyDetectorOptions options_;
  std::array<double, 12> profile_{};
  double heard_ = 0;
  int tonic_ = -1;
  bool minor_ = false;
  int candidateTonic_ = -1;
  bool candidateMinor_ = false;
  double candidateSeconds_ = 0;
  // The last match: which key led, and whether clearly; the time since it was made.
  int matchTonic_ = -1;
  bool matchMinor_ = false;
  bool matchLeads_ = false;
  double sinceMatch_ = -1;  // below zero: none yet, or the shown key changed since
  double spellingLean_ = 0;  // sharps above zero, flats below, the recent ones weighing most
  bool preferFlats_ = false;
  const KeyInfo* key_ = nullptr;
};

}  // namespace veltrano
