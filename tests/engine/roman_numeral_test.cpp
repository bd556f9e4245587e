// Roman numerals in a key: one row per chord, notes as MIDI numbers.
#include "engine/roman_numeral.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/key_context.h"
#include "engine/note_names.h"
#include "tests/support/notes.h"

namespace veltrano {
namespace {

std::string Numeral(const char* notes, const char* key) {
  const std::vector<int> list = test::Notes(notes);
  const std::optional<ChordResult> chord = AnalyzeChord(std::span<const int>(list));
  return chord ? RomanNumeral(*chord, key) : "?";
}

TEST(RomanNumeral, TheExamples) {
  const struct { const char* notes; const char* key; const char* numeral; } rows[] = {
      // C major: diatonic, borrowed, secondary dominants and leading-tone chords.
      {"60 64 67", "C", "I"},            {"62 65 69 72", "C", "ii7"},     {"64 67 71", "C", "iii"},
      {"65 69 72 76", "C", "IVmaj7"},    {"55 59 62 65 68", "C", "V7(b9)"}, {"57 60 64", "C", "vi"},
      {"59 62 65 69", "C", "vii\u00f87"}, {"65 68 72", "C", "iv"},        {"56 60 63", "C", "bVI"},
      {"58 62 65 68", "C", "bVII7"},     {"63 67 70", "C", "bIII"},       {"62 66 69 72", "C", "V7/V"},
      {"64 68 71 74", "C", "V7/vi"},     {"57 61 64 67", "C", "V7/ii"},   {"61 64 67 70", "C", "vii\u00b07/ii"},
      {"66 69 72 75", "C", "vii\u00b07/V"}, {"60 64 68", "C", "I+"},       {"67 72 74", "C", "Vsus4"},
      {"55 59 62 65", "C", "V7"},        {"61 65 68", "C", "#I"},  // chromatic root spelled with a sharp
      // C minor: natural minor, the raised seventh written plain.
      {"60 63 67", "Cm", "i"},           {"62 65 68", "Cm", "ii\u00b0"},   {"63 67 70", "Cm", "III"},
      {"55 59 62 65", "Cm", "V7"},       {"55 59 62", "Cm", "V"},         {"59 62 65 68", "Cm", "vii\u00b07"},
      {"56 60 63", "Cm", "VI"},          {"58 62 65", "Cm", "V/III"},     {"58 62 65 68", "Cm", "V7/III"},
      // Secondary dominants without a seventh, as a textbook writes them; a major tonic in
      // minor stays I, and a borrowed chord stays borrowed.
      {"62 66 69", "C", "V/V"},          {"64 68 71", "C", "V/vi"},       {"57 61 64", "C", "V/ii"},
      {"59 63 66", "C", "V/iii"},        {"60 64 67", "Cm", "I"},         {"58 62 65", "C", "bVII"},
      {"62 66 69", "Am", "IV"},          {"59 63 66", "Am", "V/V"},       {"59 63 66 69", "Am", "V7/V"},
      // Added sixths, and a plain major quality before extensions.
      {"62 65 69 71", "C", "ii(add6)"},  {"60 63 67 69", "Cm", "i(add6)"}, {"60 64 67 69 74", "C", "I(add6,9)"},
      {"60 64 67 61", "C", "I(b9)"},     {"60 64 67 69 75", "C", "I(add6,#9)"}, {"60 64 67 71 74", "C", "Imaj9"},
      // Suffixes, inversions and keys with accidentals.
      {"64 67 72", "C", "I"},            {"48 55", "C", "I5"},            {"60 64 67 69", "C", "I(add6)"},
      {"60 64 67 74", "C", "Iadd9"},     {"70 74 77 81", "Eb", "Vmaj7"},  {"63 66 70", "Gb", "vi"},
      {"57 61 64", "F#m", "III"},        {"66 70 73", "F#m", "I"},         {"62 65 69", "F#m", "vi"},
      // No numeral: no key, an unknown key, a single note, an unclassified set.
      {"60 64 67", "", ""},              {"60 64 67", "H", ""},            {"60", "C", ""},
      {"60 61 62", "C", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(Numeral(r.notes, r.key), r.numeral) << r.notes << " in " << r.key;
}

// Figured bass from the inversion: triads, sevenths of every quality, secondary chords;
// other chords and a bass outside the chord keep the plain numeral.
TEST(RomanNumeral, InversionFigures) {
  const struct { const char* notes; const char* key; const char* numeral; } rows[] = {
      {"55 59 62", "C", "V"},            {"59 62 67", "C", "V6"},          {"62 67 71", "C", "V64"},
      {"55 59 62 65", "C", "V7"},        {"59 62 65 67", "C", "V65"},      {"62 65 67 71", "C", "V43"},
      {"65 67 71 74", "C", "V42"},       {"62 65 69 72", "C", "ii7"},      {"60 62 65 69", "C", "ii42"},
      {"64 67 71 72", "C", "Imaj65"},    {"59 62 65 69", "C", "vii\u00f87"}, {"57 60 64 67", "C", "vi7"},
      {"66 69 72 74", "C", "V65/V"},     {"66 69 74", "C", "V6/V"},         {"64 67 72", "C", "I6"},
      {"60 64 67 74", "C", "Iadd9"},     {"52 60 64 67", "C", "I6"},        {"50 60 64 67", "C", "Iadd9"},
  };
  for (const auto& r : rows) {
    std::vector<int> list;
    std::istringstream in(r.notes);
    for (int n; in >> n;) list.push_back(n);
    const std::optional<ChordResult> chord = AnalyzeChord(std::span<const int>(list));
    ASSERT_TRUE(chord) << r.notes;
    EXPECT_EQ(RomanNumeral(*chord, r.key, true), r.numeral) << r.notes << " in " << r.key;
  }
}

// Every diatonic triad and seventh of a major and a minor key, in several keys: the
// degree from the scale, the case and marks from the chord.
TEST(RomanNumeral, DiatonicChordsOfEveryDegree) {
  const char* majorTriads[7] = {"I", "ii", "iii", "IV", "V", "vi", "vii\u00b0"};
  const char* majorSevenths[7] = {"Imaj7", "ii7", "iii7", "IVmaj7", "V7", "vi7", "vii\u00f87"};
  const char* minorTriads[7] = {"i", "ii\u00b0", "III", "iv", "v", "VI", "V/III"};
  const char* minorSevenths[7] = {"i7", "ii\u00f87", "IIImaj7", "iv7", "v7", "VImaj7", "V7/III"};
  for (const char* id : {"C", "Eb", "B", "Am", "F#m", "Bbm"}) {
    const KeyInfo* key = FindKey(id);
    ASSERT_TRUE(key);
    for (int degree = 0; degree < 7; ++degree) {
      std::vector<int> notes;
      int previous = -1;
      for (int step = 0; step < 4; ++step) {
        int note = 48 + PitchClassOfName(key->scale[static_cast<size_t>((degree + 2 * step) % 7)]);
        while (note <= previous) note += 12;
        notes.push_back(previous = note);
      }
      const std::vector<int> triad(notes.begin(), notes.begin() + 3);
      const std::optional<ChordResult> three = AnalyzeChord(std::span<const int>(triad));
      const std::optional<ChordResult> four = AnalyzeChord(std::span<const int>(notes));
      ASSERT_TRUE(three && four);
      EXPECT_EQ(RomanNumeral(*three, id), (key->minor ? minorTriads : majorTriads)[degree]) << id << " degree " << degree + 1;
      EXPECT_EQ(RomanNumeral(*four, id), (key->minor ? minorSevenths : majorSevenths)[degree]) << id << " degree " << degree + 1;
    }
  }
}

// Secondary dominants and leading-tone sevenths to every degree with a major or minor triad.
TEST(RomanNumeral, SecondaryChordsToEveryDegree) {
  const KeyInfo* key = FindKey("D");
  const char* targets[7] = {"", "ii", "iii", "IV", "V", "vi", ""};
  for (int degree = 1; degree < 6; ++degree) {
    const int x = PitchClassOfName(key->scale[static_cast<size_t>(degree)]);
    const int v = 48 + Mod(x + 7, 12), lt = 48 + Mod(x + 11, 12);
    const std::vector<int> dominant = {v, v + 4, v + 7, v + 10}, leading = {lt, lt + 3, lt + 6, lt + 9};
    const std::optional<ChordResult> d = AnalyzeChord(std::span<const int>(dominant));
    const std::optional<ChordResult> l = AnalyzeChord(std::span<const int>(leading));
    ASSERT_TRUE(d && l);
    // A dominant that is diatonic (V7 of I is the key's own) is no secondary chord.
    EXPECT_EQ(RomanNumeral(*d, "D"), std::string("V7/") + targets[degree]) << "V7 of degree " << degree + 1;
    EXPECT_EQ(RomanNumeral(*l, "D"), std::string("vii\u00b07/") + targets[degree]) << "vii°7 of degree " << degree + 1;
  }
}

}  // namespace
}  // namespace veltrano
