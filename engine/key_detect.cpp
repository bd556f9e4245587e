/*
 * Finds the key of what is played by correlating a fading record of sounded time per pitch class
 * with a profile for each key. Add updates the record, takes the best of the 24 keys from MatchKey
 * and lets it replace the shown key only after it has led clearly for the hold time. KeyForTonic
 * then turns pitch class and mode into an entry of KeyList, so the pointer Key() returns is not
 * owned by the detector. HearSpelling affects just the choice between two spellings with equally
 * many accidentals, not which key is found.
 */
#include "engine/key_detect.h"

#include <cmath>
#include <cstdlib>

#include "engine/note_names.h"

namespace veltrano {
namespace {

struct ProfilePair {
  std::array<double, 12> major, minor;
};

// The two pairs are on different scales, which does no harm because Correlation removes the mean
// and divides by the spread.
const ProfilePair& Profiles(KeyProfiles which) {
  static const ProfilePair kAlbrechtShanahan = {
      {0.238, 0.006, 0.111, 0.006, 0.137, 0.094, 0.016, 0.214, 0.009, 0.080, 0.008, 0.081},
      {0.220, 0.006, 0.104, 0.123, 0.019, 0.103, 0.012, 0.214, 0.062, 0.022, 0.061, 0.052}};
  static const ProfilePair kKrumhanslKessler = {
      {6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88},
      {6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17}};
  return which == KeyProfiles::KrumhanslKessler ? kKrumhanslKessler : kAlbrechtShanahan;
}

double Correlation(const std::array<double, 12>& profile, const std::array<double, 12>& key, int tonic) {
  double meanP = 0, meanK = 0;
  for (int i = 0; i < 12; ++i) {
    meanP += profile[static_cast<size_t>(i)];
    meanK += key[static_cast<size_t>(i)];
  }
  meanP /= 12;
  meanK /= 12;
  double pk = 0, pp = 0, kk = 0;
  for (int i = 0; i < 12; ++i) {
    // Rotates the played profile so that the candidate tonic meets entry 0. With tonic 7, entry 7
    // of the key meets pitch class 14, taken as 2: the fifth of G is D. The means do not depend on
    // the rotation.
    const double p = profile[static_cast<size_t>(Mod(tonic + i, 12))] - meanP;
    const double k = key[static_cast<size_t>(i)] - meanK;
    pk += p * k;
    pp += p * p;
    kk += k * k;
  }
  // A profile with all values equal has no spread; it gives 0 instead of a division by zero.
  return pp > 0 && kk > 0 ? pk / std::sqrt(pp * kk) : 0;
}

}  // namespace

KeyMatch MatchKey(const std::array<double, 12>& profile, KeyProfiles profiles) {
  KeyMatch match;
  double total = 0;
  for (double v : profile) total += v;
  if (total <= 0) return match;
  const ProfilePair& pair = Profiles(profiles);
  // A correlation is at least -1, so the first key tried takes the lead from -2.
  match.score = match.runnerUp = -2;
  for (int minor = 0; minor < 2; ++minor) {
    for (int tonic = 0; tonic < 12; ++tonic) {
      const double r = Correlation(profile, minor ? pair.minor : pair.major, tonic);
      // On a tie the earlier key stays: major before minor, then the lower pitch class.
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
  // Written as a negation so that NaN is turned away too, before it can spoil the profile.
  if (!(seconds > 0)) return;
  // Old time fades before the new is added: with a half-life of 6, a call of 6 seconds halves what
  // was there. Each note then adds its full time, so a pitch class doubled at the octave counts
  // twice.
  const double fade = std::exp2(-seconds / options_.halfLifeSeconds);
  for (double& v : profile_) v *= fade;
  for (int note : notes) profile_[static_cast<size_t>(PitchClass(note))] += seconds;
  // Time is counted once however many notes sound; silence fades the profile but adds nothing
  // here.
  if (!notes.empty()) heard_ += seconds;
  if (heard_ < options_.minimumSeconds) return;

  const KeyMatch match = MatchKey(profile_, options_.profiles);
  if (match.tonic < 0) return;
  // A key other than the shown one that leads, clearly, for the hold time takes over; a
  // moment where its lead is small (a dominant chord, a passing chord) neither counts
  // nor starts the wait again, another leader does.
  if (match.tonic == tonic_ && match.minor == minor_) {
    // When the shown key leads again, the time its rival had gathered is lost.
    candidateTonic_ = -1;
    candidateSeconds_ = 0;
  } else {
    if (match.tonic != candidateTonic_ || match.minor != candidateMinor_) {
      candidateTonic_ = match.tonic;
      candidateMinor_ = match.minor;
      candidateSeconds_ = 0;
    }
    double against = match.runnerUp;  // with no key shown: the runner-up
    if (tonic_ >= 0) {
      const ProfilePair& pair = Profiles(options_.profiles);
      // Compares with the shown key itself, since the runner-up may be a third key close to the
      // leader.
      against = Correlation(profile_, minor_ ? pair.minor : pair.major, tonic_);
    }
    // Calls with too small a lead leave the gathered time as it is, so a hold of 3 seconds can be
    // made up of separate stretches.
    if (match.score - against >= options_.margin) candidateSeconds_ += seconds;
    if (candidateSeconds_ >= options_.holdSeconds) {
      tonic_ = candidateTonic_;
      minor_ = candidateMinor_;
      candidateTonic_ = -1;
      candidateSeconds_ = 0;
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
