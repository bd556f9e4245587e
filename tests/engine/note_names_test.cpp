/*
 * Pins how MIDI note numbers turn into letter names, octave numbers and staff positions, using
 * tables of literal expected values. The tests share no state. Pitch classes run from C = 0 to B =
 * 11, letters from C = 0 to B = 6, and staff steps count letters, seven to an octave.
 */
#include "engine/note_names.h"

#include <gtest/gtest.h>

namespace veltrano {
namespace {

TEST(NoteNames, PitchClassOfName) {
  // Accidentals wrap around the octave, so Cb is 0 - 1 = 11. An empty name and an unknown letter
  // both count from 0, which makes X# 1.
  const struct { const char* name; int pc; } rows[] = {
      {"C", 0}, {"E#", 5}, {"Cb", 11}, {"F##", 7}, {"Bbb", 9}, {"", 0}, {"X#", 1}, {"Dbb", 0}};
  for (const auto& r : rows) EXPECT_EQ(PitchClassOfName(r.name), r.pc) << r.name;
}

TEST(NoteNames, SpellOnLetterUsesAtMostDoubleAccidentals) {
  const struct { int letter; int pc; const char* name; } rows[] = {
      {3, 7, "F##"}, {6, 9, "Bbb"}, {2, 5, "E#"}, {0, 11, "Cb"}, {0, 6, "F#"},  // three away: sharp table
      {-1, 11, "B"},  {7, 0, "C"}, {0, -1, "Cb"}, {1, 5, "F"} /* D to F is three */, {4, 3, "D#"}};
  for (const auto& r : rows) EXPECT_EQ(SpellOnLetter(r.letter, r.pc), r.name) << r.letter << " " << r.pc;
  for (int letter = 0; letter < 7; ++letter)
    for (int pc = 0; pc < 12; ++pc) EXPECT_LE(SpellOnLetter(letter, pc).size(), 3u);
}

TEST(NoteNames, NoteNameOctaves) {
  EXPECT_EQ(NoteName(60, false, true), "C3");
  EXPECT_EQ(NoteName(72, false, true), "C4");
  EXPECT_EQ(NoteName(24, false, true), "C0");
  // 10 / 12 - 2 gives -2, but the octave stops at 0.
  EXPECT_EQ(NoteName(10, false, true), "A#0");
  EXPECT_EQ(NoteName(61, true, false), "Db");
  EXPECT_EQ(NoteName(-1, false, false), "B");
}

TEST(NoteNames, StaffAndSpelledSteps) {
  // The step is 7 * (note / 12 - 1) plus the letter: 43 gives 7 * 2 + 4 = 18.
  EXPECT_EQ(StaffStep(60, false), 28);
  EXPECT_EQ(StaffStep(64, false), 30);
  EXPECT_EQ(StaffStep(43, false), 18);
  EXPECT_EQ(StaffStep(61, false), 28);  // C# sits on C
  EXPECT_EQ(StaffStep(61, true), 29);   // Db sits on D
  EXPECT_EQ(SpelledStep(64, "E"), SpelledStep(65, "E#"));
  // The octave follows the letter, not the sounding pitch: Cb at 71 sits on the C of 72, step 35.
  EXPECT_EQ(SpelledStep(72, "C"), SpelledStep(71, "Cb"));
  EXPECT_EQ(SpelledStep(60, "B#"), SpelledStep(59, "B"));
  EXPECT_EQ(SpelledStep(61, "C#"), StaffStep(61, false));
  EXPECT_EQ(SpelledStep(48, "C"), StaffStep(48, false));
  EXPECT_EQ(SpelledStep(43, "G"), StaffStep(43, false));
  EXPECT_EQ(StaffStep(64, false), SpelledStep(60, "C") + 2);
  EXPECT_EQ(SpelledStep(59, "B") - StaffStep(43, false), 9);
  // A name that does not spell the note falls back to the staff step of its preference.
  EXPECT_EQ(SpelledStep(61, "Gb"), StaffStep(61, true));
  EXPECT_EQ(SpelledStep(61, ""), StaffStep(61, false));
}

TEST(NoteNames, LedgerLines) {
  // Offsets count from the bottom line, with the top line at 8. Ledger lines fall on even steps,
  // so 13 needs (13 - 8) / 2 = 2, while -1 and 9 touch the staff and need none.
  const struct { int offset; int lines; bool needs; } rows[] = {
      {-4, 2, true}, {-3, 1, true}, {-2, 1, true}, {-1, 0, false}, {0, 0, false},
      {9, 0, false}, {10, 1, true}, {11, 1, true}, {12, 2, true},  {13, 2, true}};
  for (const auto& r : rows) {
    EXPECT_EQ(LedgerLines(r.offset), r.lines) << r.offset;
    EXPECT_EQ(NeedsLedger(r.offset), r.needs) << r.offset;
  }
}

// Middle C in octave 3 (the program's count) or 4 (many players' and DAWs').
TEST(NoteNames, MiddleCAsC3OrC4) {
  // Middle C as 4 adds one before the stop at 0: 21 gives -1 or 0, so A0 either way.
  const struct { int note, middleC; const char* name; } rows[] = {
      {60, 3, "C3"}, {60, 4, "C4"}, {21, 3, "A0"}, {21, 4, "A0"}, {24, 3, "C0"}, {24, 4, "C1"},
      {23, 3, "B0"}, {108, 3, "C7"}, {108, 4, "C8"}, {127, 4, "G9"}, {0, 4, "C0"}, {61, 4, "C#4"},
  };
  for (const auto& r : rows) EXPECT_EQ(NoteName(r.note, false, true, r.middleC), r.name) << r.note << " " << r.middleC;
  EXPECT_EQ(NoteName(60, false, true), "C3");
}

}  // namespace
}  // namespace veltrano
