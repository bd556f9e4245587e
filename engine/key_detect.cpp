#include "engine/key_detect.h"

#include <cmath>
#include <cstdlib>

#include "engine/note_names.h"

namespace veltrano {
namespace {

struct ProfilePair {
  std::array<double, 12> major, minor;
};

// A key profile as the correlation uses it: its values less their mean, and the sum of
// their squares (the same numbers, in the same order, as computed afresh each time).
struct CenteredKey {
  std::array<double, 12> centered{};
  double kk = 0;
};
struct CenteredPair {
  CenteredKey major, minor;
};

CenteredKey Center(const std::array<double, 12>& key) {
  CenteredKey out;
  double meanK = 0;
  for (int i = 0; i < 12; ++i) meanK += key[static_cast<size_t>(i)];
  meanK /= 12;
  for (int i = 0; i < 12; ++i) {
    out.centered[static_cast<size_t>(i)] = key[static_cast<size_t>(i)] - meanK;
    out.kk += out.centered[static_cast<size_t>(i)] * out.centered[static_cast<size_t>(i)];
  }
  return out;
}

const CenteredPair& Profiles(KeyProfiles which) {
  static const ProfilePair kAlbrechtShanahan = {
      {0.238, 0.006, 0.111, 0.006, 0.137, 0.094, 0.016, 0.214, 0.009, 0.080, 0.008, 0.081},
      {0.220, 0.006, 0.104, 0.123, 0.019, 0.103, 0.012, 0.214, 0.062, 0.022, 0.061, 0.052}};
  static const ProfilePair kKrumhanslKessler = {
      {6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88},
      {6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17}};
  static const CenteredPair kCenteredAS = {Center(kAlbrechtShanahan.major), Center(kAlbrechtShanahan.minor)};
  static const CenteredPair kCenteredKK = {Center(kKrumhanslKessler.major), Center(kKrumhanslKessler.minor)};
  return which == KeyProfiles::KrumhanslKessler ? kCenteredKK : kCenteredAS;
}

double MeanOf(const std::array<double, 12>& profile) {
  double mean = 0;
  for (int i = 0; i < 12; ++i) mean += profile[static_cast<size_t>(i)];
  return mean / 12;
}

// The profile as every correlation with it needs it: its values less their mean, their
// squares, and for each rotation the sum of those squares in the rotation's order (the
// numbers of a correlation computed afresh, each computed once).
struct CenteredProfile {
  std::array<double, 12> p{}, squares{}, pp{};
};

CenteredProfile CenterProfile(const std::array<double, 12>& profile) {
  CenteredProfile out;
  const double meanP = MeanOf(profile);
  for (int i = 0; i < 12; ++i) {
    out.p[static_cast<size_t>(i)] = profile[static_cast<size_t>(i)] - meanP;
    out.squares[static_cast<size_t>(i)] = out.p[static_cast<size_t>(i)] * out.p[static_cast<size_t>(i)];
  }
  for (int tonic = 0; tonic < 12; ++tonic) {
    double pp = 0;
    for (int i = 0, at = tonic; i < 12; ++i, at = at == 11 ? 0 : at + 1) pp += out.squares[static_cast<size_t>(at)];
    out.pp[static_cast<size_t>(tonic)] = pp;
  }
  return out;
}

// Pearson's correlation of the profile, rotated to `tonic`, with the key's.
double Correlation(const CenteredProfile& profile, const CenteredKey& key, int tonic) {
  double pk = 0;
  for (int i = 0, at = tonic; i < 12; ++i, at = at == 11 ? 0 : at + 1)
    pk += profile.p[static_cast<size_t>(at)] * key.centered[static_cast<size_t>(i)];
  const double pp = profile.pp[static_cast<size_t>(tonic)];
  return pp > 0 && key.kk > 0 ? pk / std::sqrt(pp * key.kk) : 0;
}

}  // namespace

KeyMatch MatchKey(const std::array<double, 12>& profile, KeyProfiles profiles) {
  KeyMatch match;
  double total = 0;
  for (double v : profile) total += v;
  if (total <= 0) return match;
  const CenteredPair& pair = Profiles(profiles);
  const CenteredProfile centered = CenterProfile(profile);
  match.score = match.runnerUp = -2;
  for (int minor = 0; minor < 2; ++minor) {
    for (int tonic = 0; tonic < 12; ++tonic) {
      const double r = Correlation(centered, minor ? pair.minor : pair.major, tonic);
      if (r > match.score) {
        match.runnerUp = match.score;
        match.score = r;
        match.tonic = tonic;
        match.minor = minor != 0;
      } else if (r > match.runnerUp) {
        match.runnerUp = r;
      }
    }
  }
  return match;
}

const KeyInfo* KeyForTonic(int tonic, bool minor, bool preferFlats) {
  const KeyInfo* best = nullptr;
  for (const KeyInfo& key : KeyList()) {
    if (key.minor != minor || PitchClassOfName(key.tonic) != Mod(tonic, 12)) continue;
    if (best == nullptr) {
      best = &key;
      continue;
    }
    const int a = std::abs(key.accidentals), b = std::abs(best->accidentals);
    // B major (5) beats Cb (7) by count. F# and Gb both have 6; F# comes first in KeyList and
    // stays unless flats are preferred.
    if (a < b || (a == b && (key.accidentals < 0) == preferFlats)) best = &key;
  }
  return best;
}

KeyDetector::KeyDetector(KeyDetectorOptions options) : options_(options) {}

// Keeps the options and clears all else, including the shown key and the lean towards sharps or
// flats.
void KeyDetector::Reset() { *this = KeyDetector(options_); }

void KeyDetector::Add(std::span<const int> notes, double seconds) {
  if (!(seconds > 0)) return;
  const double fade = std::exp2(-seconds / options_.halfLifeSeconds);
  for (double& v : profile_) v *= fade;
  for (int note : notes) profile_[static_cast<size_t>(PitchClass(note))] += seconds;
  if (!notes.empty()) heard_ += seconds;
  if (heard_ < options_.minimumSeconds) return;

  if (sinceMatch_ < 0 || sinceMatch_ + seconds >= options_.matchEverySeconds) {
    const KeyMatch match = MatchKey(profile_, options_.profiles);
    sinceMatch_ = 0;
    matchTonic_ = match.tonic;
    matchMinor_ = match.minor;
    double against = match.runnerUp;  // with no key shown: the runner-up
    if (tonic_ >= 0 && (match.tonic != tonic_ || match.minor != minor_)) {
      const CenteredPair& pair = Profiles(options_.profiles);
      against = Correlation(CenterProfile(profile_), minor_ ? pair.minor : pair.major, tonic_);
    }
    matchLeads_ = match.score - against >= options_.margin;
  } else {
    sinceMatch_ += seconds;
  }
  if (matchTonic_ < 0) return;
  // A key other than the shown one that leads, clearly, for the hold time takes over; a
  // moment where its lead is small (a dominant chord, a passing chord) neither counts
  // nor starts the wait again, another leader does.
  if (matchTonic_ == tonic_ && matchMinor_ == minor_) {
    candidateTonic_ = -1;
    candidateSeconds_ = 0;
  } else {
    if (matchTonic_ != candidateTonic_ || matchMinor_ != candidateMinor_) {
      candidateTonic_ = matchTonic_;
      candidateMinor_ = matchMinor_;
      candidateSeconds_ = 0;
    }
    if (matchLeads_) candidateSeconds_ += seconds;
    if (candidateSeconds_ >= options_.holdSeconds) {
      tonic_ = candidateTonic_;
      minor_ = candidateMinor_;
      candidateTonic_ = -1;
      candidateSeconds_ = 0;
      sinceMatch_ = -1;  // judged afresh against the new key
    }
  }
  key_ = tonic_ >= 0 ? KeyForTonic(tonic_, minor_, preferFlats_) : nullptr;
}

void KeyDetector::HearSpelling(std::string_view root) {
  if (root.size() < 2) return;
  const std::string_view sign = root.substr(1);
  const bool sharp = sign.starts_with("#") || sign.starts_with("\u266F");
  const bool flat = sign.starts_with("b") || sign.starts_with("\u266D");
  if (!sharp && !flat) return;
  // Older signs lose a quarter of their weight with each new one. One sharp gives 1, and a flat
  // after it 0.75 - 1 = -0.25, which turns to flats; after two sharps (1.75) one flat leaves
  // 0.3125 and sharps stay.
  spellingLean_ = spellingLean_ * 0.75 + (sharp ? 1 : -1);
  preferFlats_ = spellingLean_ < 0;
  // Respells the shown key at once, without waiting for the next Add.
  if (tonic_ >= 0) key_ = KeyForTonic(tonic_, minor_, preferFlats_);
}

}  // namespace veltrano
