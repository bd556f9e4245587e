// What Ctrl+C and Ctrl+Shift+C copy, and how the recent chords are kept.
#include <gtest/gtest.h>

#include "app/app_state.h"

namespace veltrano {
namespace {

TEST(ChordCopy, SymbolsWithMusicSigns) {
  // A lower-case b turns into a flat sign after a root, after a slash root and before a digit. The
  // capital B of Bbdim7 stays a letter and only its second character changes.
  const struct { const char* symbol; const char* copied; } rows[] = {
      {"Cmaj7", "Cmaj7"}, {"F#m7b5", "F\u266fm7\u266d5"}, {"Abmaj/Eb", "A\u266dmaj/E\u266d"},
      {"G7(b9,#11)", "G7(\u266d9,\u266f11)"}, {"Csus4add9", "Csus4add9"}, {"Bbdim7", "B\u266ddim7"},
  };
  for (const auto& r : rows) EXPECT_EQ(WithMusicSigns(r.symbol), r.copied) << r.symbol;
}

TEST(ChordCopy, NoteNamesWithOctaves) {
  // middleC is the octave number given to note 60, so the same triad reads C3 E3 G3 with 3 and C4
  // E4 G4 with 4. In E, note 72 is spelled B# and takes octave 3, although a C at that pitch would
  // be C4.
  const struct { std::set<int> notes; const char* key; int middleC; const char* names; } rows[] = {
      {{60, 64, 67}, "", 3, "C3 E3 G3"},
      {{60, 64, 67}, "", 4, "C4 E4 G4"},
      {{48, 63, 67, 70}, "", 3, "C2 Eb3 G3 Bb3"},
      {{68, 72, 75}, "E", 3, "G#3 B#3 D#4"},  // B# is written in the octave of its letter
      {{}, "", 3, ""},
  };
  for (const auto& r : rows) {
    FrameInput input;
    input.notes = r.notes;
    input.key = FindKey(r.key);
    input.middleC = r.middleC;
    EXPECT_EQ(SoundingNoteNames(BuildFrame(input)), r.names);
  }
  FrameInput single;
  single.notes = {60};
  EXPECT_EQ(NamedSymbol(BuildFrame(single)), "");  // a single note is no chord to remember
  single.notes = {60, 64, 67};
  EXPECT_EQ(NamedSymbol(BuildFrame(single)), "Cmaj");
}

TEST(ChordCopy, RecentChordsNewestFirstDistinctAtMostEight) {
  std::vector<std::string> recent;
  // The second C moves the existing entry to the front instead of adding a fifth.
  for (const char* s : {"C", "Am", "F", "G", "C"}) RememberRecentChord(recent, s);
  EXPECT_EQ(recent, (std::vector<std::string>{"C", "G", "F", "Am"}));
  // Six new names on top of the four kept make ten, so the two oldest, F and Am, drop out.
  for (const char* s : {"1", "2", "3", "4", "5", "6"}) RememberRecentChord(recent, s);
  EXPECT_EQ(recent, (std::vector<std::string>{"6", "5", "4", "3", "2", "1", "C", "G"}));
}

}  // namespace
}  // namespace veltrano
