#include "engine/chord_display.h"

#include <gtest/gtest.h>

#include "engine/chord_degrees.h"
#include "engine/reference_chords.h"
#include "tests/support/notes.h"

namespace veltrano {
namespace {

using test::Notes;

// The optional is dereferenced unchecked, so the string must hold notes that give a result.
ChordResult Chord(const char* notes) { return *AnalyzeChord(Notes(notes)); }

TEST(ChordDisplay, TheQualitySuffix) {
  // The suffix travels with the result: nothing takes it apart from the symbol again.
  const struct { const char* notes; const char* symbol; const char* suffix; } rows[] = {
      {"64 67 71 72", "Cmaj7/E", "maj7"}, {"58 61 64 68", "Bbm7b5", "m7b5"}, {"52 60 62 67 69", "C6/9/E", "6/9"},
      {"60 62 64 67 69", "C6/9", "6/9"}, {"61 65 66 71", "Gbmaj7sus4/Db", "maj7sus4"}, {"61", "C#", ""}};
  // C6/9/E shows why the suffix is kept apart: its first slash belongs to the quality and its
  // second to the bass.
  for (const auto& r : rows) {
    const ChordResult chord = Chord(r.notes);
    EXPECT_EQ(chord.symbol, r.symbol) << r.notes;
    EXPECT_EQ(chord.suffix, r.suffix) << r.notes;
  }
}

TEST(ChordDisplay, DisplaySymbols) {
  // The key moves root and bass together: 61 65 66 71 is Gb over Db with no key, but F# over C# in
  // D. In the last row the bass A reads Bbb, a third by letter above Gb.
  const struct { const char* notes; const char* key; const char* display; } rows[] = {
      {"64 67 71 72", "", "Cmaj7/E"},  {"58 60 64 67", "", "C7/Bb"},
      {"51 60 62 67 69", "", "Cm6/9/Eb"}, {"52 60 62 67 69", "", "C6/9/E"},
      {"61 65 66 71", "", "Gbmaj7sus4/Db"}, {"61 65 66 71", "D", "F#maj7sus4/C#"},
      {"55 59 63 65 68", "", "G7(b9,b13)"}, {"61", "", "C#"}, {"61", "Bb", "Db"}, {"61", "A", "C#"},
      {"60 61 62", "", "C C# D"}, {"60 61 62", "F", "C Db D"}, {"57 60 66", "", "Gbdim/Bbb"},
  };
  for (const auto& r : rows) EXPECT_EQ(DisplaySymbol(Chord(r.notes), r.key), r.display) << r.notes << " " << r.key;
  for (const KeyDisplayCase& r : ReferenceKeyDisplays())  // the self-test's rows
    EXPECT_EQ(DisplaySymbol(Chord(r.notes), r.key), r.display) << r.notes << " " << r.key;
}

TEST(ChordDisplay, Alternates) {
  EXPECT_EQ(DisplayAlternates(Chord("55 59 63 65 68"), ""), (std::vector<std::string>{"G7(b9,#5)", "Abm6/G"}));
  EXPECT_TRUE(DisplayAlternates(Chord("60 64 67"), "").empty());
  // Edited by hand to reach two cases: an empty symbol is dropped, and a suffix is joined to the
  // chord's own root, giving C plus 6.
  ChordResult odd = Chord("60 64 67");
  odd.alternates = std::vector<AlternateName>{{AlternateKind::Symbol, "", ""}, {AlternateKind::Suffix, "6", ""}};
  EXPECT_EQ(DisplayAlternates(odd, ""), (std::vector<std::string>{"C6"}));
}

TEST(ChordDisplay, SpellChordNote) {
  const ChordResult cm7 = Chord("60 63 67 70");
  for (const char* key : {"", "C"}) {
    EXPECT_EQ(SpellChordNote(3, key, cm7), "Eb");
    EXPECT_EQ(SpellChordNote(10, key, cm7), "Bb");
  }
  const ChordResult fsharp = Chord("61 65 66 71");
  EXPECT_EQ(SpellChordNote(1, "D", fsharp), "C#");
  EXPECT_EQ(SpellChordNote(5, "D", fsharp), "E#");
  EXPECT_EQ(SpellChordNote(6, "D", fsharp), "F#");
  EXPECT_EQ(SpellChordNote(11, "D", fsharp), "B");
  const ChordResult dim7 = Chord("60 63 66 69");
  EXPECT_EQ(SpellChordNote(0, "", dim7), "C");
  EXPECT_EQ(SpellChordNote(3, "", dim7), "Eb");
  EXPECT_EQ(SpellChordNote(6, "", dim7), "Gb");  // the diminished fifth, on its letter
  EXPECT_EQ(SpellChordNote(9, "", dim7), "Bbb");
  // A pitch class outside the chord falls back to the key, or to the root's table.
  EXPECT_EQ(SpellChordNote(1, "", cm7), "C#");
  EXPECT_EQ(SpellChordNote(1, "F", cm7), "Db");
  // An unknown non-empty key takes the key branch, which answers with sharps.
  EXPECT_EQ(SpellChordNote(1, "nope", Chord("61")), "C#");
}

// The letter step of a degree label read the long way: the number after the accidentals.
int StepOfLabel(const std::string& label) {
  if (label == "R") return 0;
  // Skips accidentals and an "add" prefix: b13 leaves 13, and (13 - 1) % 7 is 5 letters above the
  // root. A label with no digits gives -1, which is no letter step.
  const size_t digits = label.find_first_of("0123456789");
  return digits == std::string::npos ? -1 : (std::stoi(label.substr(digits)) - 1) % 7;
}

TEST(ChordDegrees, OffsetsAndToneSpelling) {
  const ChordResult maj7sharp11 = Chord("60 64 66 67 71");
  ASSERT_EQ(maj7sharp11.name, "Major 7 Sharp 11");
  const ChordTone sharp11{6, "#11", 3};
  EXPECT_EQ(DegreeLetterOffset(sharp11, maj7sharp11), 3);
  const ChordResult dimb9 = Chord("60 61 63 66");
  ASSERT_EQ(dimb9.name, "Diminished");
  // The same six semitones are a fifth here, four letters up, so C gives Gb; the chord's quality
  // overrides the label stored in the tone.
  EXPECT_EQ(DegreeLetterOffset(sharp11, dimb9), 4);
  EXPECT_EQ(SpellChordTone("C", 6, dimb9), "Gb");
  const ChordTone thirteen{9, "13", 5};
  EXPECT_EQ(DegreeLetterOffset(thirteen, Chord("55 57 59 62 64 65")), 5);
  EXPECT_EQ(DegreeLetterOffset(thirteen, Chord("60 63 66 69")), 6);
  // Every tone of every pitch-class set carries the step its shown label names.
  for (int mask = 1; mask < 4096; ++mask) {
    // Bit pc of the mask puts that pitch class at 60 + pc, so the bass is the lowest one set;
    // starting at 1 keeps the list non-empty.
    std::vector<int> notes;
    for (int pc = 0; pc < 12; ++pc)
      if (mask & (1 << pc)) notes.push_back(60 + pc);
    const std::optional<ChordResult> chord = AnalyzeChord(std::span<const int>(notes));
    ASSERT_TRUE(chord.has_value());
    for (const ChordTone& tone : chord->tones) {
      const std::string shown = DisplayDegreeLabel(tone, *chord);
      ASSERT_EQ(DegreeLetterOffset(tone, *chord), StepOfLabel(shown)) << chord->symbol << " " << shown;
    }
  }
  const ChordResult c7 = Chord("60 64 67 70 75");
  EXPECT_EQ(SpellChordTone("C", 10, c7), "Bb");
  EXPECT_EQ(SpellChordTone("C", 3, c7), "D#");
  EXPECT_EQ(SpellChordTone("", 10, c7), "");
  EXPECT_EQ(SpellChordTone("C", 2, c7), "");
}

}  // namespace
}  // namespace veltrano
