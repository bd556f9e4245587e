#include "engine/key_detect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace veltrano {
namespace {

using Chord = std::vector<int>;

// Plays the chords one after another, each for `seconds`; the keys shown after each.
std::vector<const KeyInfo*> Play(KeyDetector& detector, const std::vector<Chord>& chords, double seconds) {
  std::vector<const KeyInfo*> keys;
  for (const Chord& chord : chords) {
    detector.Add(chord, seconds);
    keys.push_back(detector.Key());
  }
  return keys;
}

std::vector<Chord> Transpose(std::vector<Chord> chords, int by) {
  for (Chord& chord : chords)
    for (int& note : chord) note += by;
  return chords;
}

// I IV V7 I in C major, and i iv V7 i in A minor, as block chords over a bass.
const std::vector<Chord> kCadenceC = {{48, 64, 67, 72}, {41, 65, 69, 72}, {43, 65, 67, 71}, {48, 64, 67, 72}};
const std::vector<Chord> kCadenceAm = {{45, 64, 69, 72}, {38, 65, 69, 74}, {40, 64, 68, 71, 74}, {45, 64, 69, 72}};

TEST(KeyDetector, EveryMajorAndMinorKeyFromItsScaleAndCadence) {
  for (bool minor : {false, true}) {
    for (int tonic = 0; tonic < 12; ++tonic) {
      for (KeyProfiles profiles : {KeyProfiles::AlbrechtShanahan, KeyProfiles::KrumhanslKessler}) {
        KeyDetectorOptions options;
        options.profiles = profiles;
        KeyDetector detector(options);
        // The scale (harmonic minor), then the cadence.
        const std::vector<int> steps = minor ? std::vector<int>{0, 2, 3, 5, 7, 8, 11, 12} : std::vector<int>{0, 2, 4, 5, 7, 9, 11, 12};
        for (int step : steps) detector.Add(std::vector<int>{60 + tonic + step}, 0.4);
        Play(detector, Transpose(minor ? kCadenceAm : kCadenceC, minor ? tonic - 9 : tonic), 1);
        Play(detector, Transpose(minor ? kCadenceAm : kCadenceC, minor ? tonic - 9 : tonic), 1);
        const KeyInfo* expected = KeyForTonic(tonic, minor);
        ASSERT_NE(detector.Key(), nullptr) << tonic << (minor ? "m" : "");
        EXPECT_EQ(detector.Key()->id, expected->id) << static_cast<int>(profiles);
      }
    }
  }
}

TEST(KeyDetector, FollowsModulationsButNotAPassingChromaticChord) {
  KeyDetector detector;
  for (int i = 0; i < 4; ++i) Play(detector, kCadenceC, 1);
  ASSERT_NE(detector.Key(), nullptr);
  EXPECT_EQ(detector.Key()->id, "C");
  // A flat-six chord for half a second, then C again: the key holds.
  std::vector<const KeyInfo*> keys = Play(detector, {{44, 63, 68, 72}}, 0.5);
  for (int i = 0; i < 2; ++i)
    for (const KeyInfo* key : Play(detector, kCadenceC, 1)) keys.push_back(key);
  for (const KeyInfo* key : keys) EXPECT_EQ(key->id, "C");
  // To the dominant: G major with its F sharp, for a while.
  for (int i = 0; i < 6; ++i) Play(detector, Transpose(kCadenceC, 7), 1);
  EXPECT_EQ(detector.Key()->id, "G");
  // And to E minor, G's relative.
  for (int i = 0; i < 6; ++i) Play(detector, Transpose(kCadenceAm, 7), 1);
  EXPECT_EQ(detector.Key()->id, "Em");
}

// The same music cut into sets far shorter than the match interval (a file that changes
// every millisecond) gives the same keys as in whole chords, each change within a chord
// of where the whole chords make it.
TEST(KeyDetector, ShortSetsAreJudgedAsTheirSpan) {
  KeyDetector whole, cut;
  std::vector<Chord> music;
  for (int i = 0; i < 4; ++i) music.insert(music.end(), kCadenceC.begin(), kCadenceC.end());
  for (int i = 0; i < 6; ++i) {
    const std::vector<Chord> g = Transpose(kCadenceC, 7);
    music.insert(music.end(), g.begin(), g.end());
  }
  std::vector<std::string> wholeKeys, cutKeys;
  const auto id = [](const KeyInfo* key) { return key == nullptr ? std::string("-") : key->id; };
  for (const Chord& chord : music) {
    whole.Add(chord, 1);
    for (int ms = 0; ms < 1000; ++ms) cut.Add(chord, 0.001);
    wholeKeys.push_back(id(whole.Key()));
    cutKeys.push_back(id(cut.Key()));
  }
  const auto firstOf = [](const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) - keys.begin();
  };
  for (const char* key : {"C", "G"}) {
    EXPECT_LT(firstOf(wholeKeys, key), static_cast<std::ptrdiff_t>(music.size())) << key;
    EXPECT_LE(std::abs(firstOf(cutKeys, key) - firstOf(wholeKeys, key)), 1) << key;
  }
  EXPECT_EQ(cutKeys.back(), "G");
}

TEST(KeyDetector, NoKeyBeforeOneLeadsClearly) {
  KeyDetector detector;
  detector.Add(std::vector<int>{}, 10);  // silence
  EXPECT_EQ(detector.Key(), nullptr);
  detector.Add(std::vector<int>{60}, 0.5);  // too little heard
  EXPECT_EQ(detector.Key(), nullptr);
  KeyDetector single;
  single.Add(std::vector<int>{60}, 10);  // one note: C major and C minor alike
  EXPECT_EQ(single.Key(), nullptr);
  // The same notes at the same times give the same keys.
  KeyDetector a, b;
  EXPECT_EQ(Play(a, kCadenceAm, 0.7), Play(b, kCadenceAm, 0.7));
  // Reset forgets the key.
  Play(a, kCadenceC, 2);
  a.Reset();
  EXPECT_EQ(a.Key(), nullptr);
}

TEST(KeyDetector, TwoSpellingsTakeTheOneWithFewerAccidentals) {
  EXPECT_EQ(KeyForTonic(11, false)->id, "B");
  EXPECT_EQ(KeyForTonic(1, false)->id, "Db");
  EXPECT_EQ(KeyForTonic(8, true)->id, "G#m");
  EXPECT_EQ(KeyForTonic(10, true)->id, "Bbm");
  EXPECT_EQ(KeyForTonic(6, false, false)->id, "F#");
  EXPECT_EQ(KeyForTonic(6, false, true)->id, "Gb");
  EXPECT_EQ(KeyForTonic(3, true, false)->id, "D#m");
  EXPECT_EQ(KeyForTonic(3, true, true)->id, "Ebm");

  // F# or Gb: the recent chords' spelling decides. From D flat major, whose chords were
  // shown with flats, to its dominant: G flat.
  const std::vector<Chord> cadenceGb = Transpose(kCadenceC, 6);
  KeyDetector fromFlats;
  for (int i = 0; i < 4; ++i) {
    Play(fromFlats, Transpose(kCadenceC, 1), 1);
    for (const char* root : {"Db", "Gb", "Ab", "Db"}) fromFlats.HearSpelling(root);
  }
  ASSERT_NE(fromFlats.Key(), nullptr);
  EXPECT_EQ(fromFlats.Key()->id, "Db");
  for (int i = 0; i < 6; ++i) Play(fromFlats, cadenceGb, 1);
  EXPECT_EQ(fromFlats.Key()->id, "Gb");
  // From B major, shown with sharps (and natural roots, which say nothing): F sharp; a
  // run of flat roots turns it to G flat, one alone does not.
  KeyDetector fromSharps;
  for (int i = 0; i < 4; ++i) {
    Play(fromSharps, Transpose(kCadenceC, 11), 1);
    for (const char* root : {"B", "E", "F\u266F", "B"}) fromSharps.HearSpelling(root);
  }
  for (int i = 0; i < 6; ++i) Play(fromSharps, cadenceGb, 1);
  EXPECT_EQ(fromSharps.Key()->id, "F#");
  fromSharps.HearSpelling("Db");
  EXPECT_EQ(fromSharps.Key()->id, "F#");
  for (const char* root : {"Gb", "Cb", "Db"}) fromSharps.HearSpelling(root);
  EXPECT_EQ(fromSharps.Key()->id, "Gb");
}

}  // namespace
}  // namespace veltrano
