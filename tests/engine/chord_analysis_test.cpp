/*
 * Checks how lists of note numbers are turned into chord names. Most tests write the notes as
 * text, let Notes turn it into a list, pass that to AnalyzeChord and compare symbol, name,
 * inversion and degree labels. The reference rows are shared with the program's self-test, while
 * the larger table here adds names and labels. Further tests cover alternate spellings, numbers
 * far outside the usual range and random lists, where only the form of the result is checked.
 * InversionText is also tested by itself, on plain interval lists.
 */
#include "engine/chord_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/chord_display.h"
#include "engine/reference_chords.h"
#include "tests/support/notes.h"

namespace veltrano {
namespace {

using test::Notes;

// Joins the degree labels with single spaces, in the order of the result, so a whole chord
// compares as one text such as "R 3 5".
std::string Labels(const ChordResult& chord) {
  std::string text;
  for (const ChordTone& t : chord.tones) text += (text.empty() ? "" : " ") + t.label;
  return text;
}

struct Row {
  const char* notes;
  const char* symbol;
  const char* name;       // nullptr: not checked
  const char* inversion;  // nullptr: not checked
  const char* tones;      // degree labels in result order; nullptr: not checked
};

// The self-test's chord rows, checked here with a message per row.
TEST(AnalyzeChord, ReferenceRows) {
  for (const ChordNamingCase& r : ReferenceChordNaming()) {
    const auto chord = AnalyzeChord(Notes(r.notes));
    ASSERT_TRUE(chord) << r.notes;
    EXPECT_EQ(chord->symbol, r.symbol) << r.notes;
    // A negative rootPc or bassPc in a row means that the value is not checked, as a null pointer
    // does for the texts.
    if (r.rootPc >= 0) { EXPECT_EQ(chord->rootPc, r.rootPc) << r.notes; }
    if (r.bassPc >= 0) { EXPECT_EQ(chord->bassPc, r.bassPc) << r.notes; }
    if (r.inversion) { EXPECT_EQ(chord->inversion, r.inversion) << r.notes; }
    // Alternates are compared in the form shown to the user, and only for being present, so their
    // order and any additional ones don't matter.
    const std::vector<std::string> alternates = DisplayAlternates(*chord, "");
    for (const char* wanted : {r.alternateA, r.alternateB})
      if (wanted) { EXPECT_NE(std::find(alternates.begin(), alternates.end(), wanted), alternates.end()) << r.notes; }
  }
}

// More rows (beyond the self-test's): names and degree labels too.
TEST(AnalyzeChord, NamedExamples) {
  // Labels follow the distance above the root, not the pitch played: in "60 64 67 71 74" the 74 is
  // a D, two semitones above C, so its 9 comes second in "R 9 3 5 7". Inversions count the same
  // way. For "60 62 64 66 67" the root is D and the distances are 0, 2, 4, 5 and 10; the bass C is
  // the 10, at index 4, hence "4th inversion".
  const Row rows[] = {
      {"60", "C", "Single note", "Root position", "R"},
      {"48 60", "C", "Single note", "Root position", "R"},
      {"60 64 67", "Cmaj", "Major", "Root position", "R 3 5"},
      {"60 64 67 71 74", "Cmaj9", nullptr, nullptr, "R 9 3 5 7"},
      {"60 65 67 70", "C7sus4", nullptr, nullptr, "R 11 5 b7"},
      {"48 55 62", "Cadd9(no3)", "Add 9 (no 3)", nullptr, "R 2 5"},  // never Csus2
      {"60 64 67 69", "C6", "Major 6th", nullptr, nullptr},
      {"57 60 64 67", "Am7", "Minor 7th", nullptr, nullptr},  // bass bonus decides
      {"60 64 68", "Caug", "Augmented", nullptr, nullptr},
      {"64 68 72", "Eaug", nullptr, nullptr, nullptr},
      {"60 63 66 69", "Cdim7", "Diminished 7th", nullptr, "R b3 #11 13"},
      {"60 67", "C5", "Power Chord", nullptr, nullptr},
      {"55 60", "C5/G", nullptr, "1st inversion", nullptr},
      {"60 64", "C E", "Unclassified pitch set", "No reliable chord match", "R 3"},
      {"60 61 62", "C C# D", "Unclassified pitch set", "No reliable chord match", "R b2 2"},
      {"60 62 66 67 70", "C7sus2(#11)", "Dominant 7 Sus 2", nullptr, nullptr},
      {"60 61 62 64 67", "Cmaj(add9,b9)", "Major", nullptr, nullptr},
      {"60 63 64 67 69", "Cmaj6(#9)", "Major 6th", nullptr, nullptr},
      {"60 61 63 66", "Cdim(b9)", "Diminished", nullptr, "R b9 b3 #11"},
      {"60 63 67 71 74", "Cm(maj7,9)", "Minor Major 7th", nullptr, nullptr},
      {"60 64 68 71", "Cmaj7(#5)", "Major 7 Sharp 5", nullptr, nullptr},
      {"60 64 68 70", "C7(#5)", nullptr, nullptr, nullptr},
      {"60 64 67 70 74 78", "C7(9,#11,5)", "Dominant 7th", nullptr, nullptr},
      {"60 62 64 66 67", "D7(9,11)/C", nullptr, "4th inversion", nullptr},
      {"61 65 66 71", "Gbmaj7sus4/Db", "Major 7 Sus 4", "2nd inversion", nullptr},
      {"58 60 64 67", "C7/A#", nullptr, "3rd inversion", nullptr},
  };
  for (const Row& r : rows) {
    const auto chord = AnalyzeChord(Notes(r.notes));
    ASSERT_TRUE(chord) << r.notes;
    EXPECT_EQ(chord->symbol, r.symbol) << r.notes;
    if (r.name) { EXPECT_EQ(chord->name, r.name) << r.notes; }
    if (r.inversion) { EXPECT_EQ(chord->inversion, r.inversion) << r.notes; }
    if (r.tones) { EXPECT_EQ(Labels(*chord), r.tones) << r.notes; }
  }
}

TEST(AnalyzeChord, RootBassAndAlternates) {
  // 55 is 7 modulo 12, a G, and 50 is 2, a D, so root and bass differ. A plain triad has no list
  // of alternates at all, rather than an empty one.
  const auto g = AnalyzeChord(Notes("50 55 59"));
  EXPECT_EQ(g->rootPc, 7);
  EXPECT_EQ(g->bassPc, 2);
  EXPECT_FALSE(g->alternates);

  // Above the root G the notes lie at 0, 4, 8, 10 and 1: a dominant seventh with raised fifth and
  // flat ninth. The same notes also spell Abm6 over G, which is the second alternate.
  const auto altered = AnalyzeChord(Notes("55 59 63 65 68"));
  EXPECT_EQ(altered->name, "Dominant 7 Altered");
  ASSERT_TRUE(altered->alternates);
  ASSERT_EQ(altered->alternates->size(), 2u);
  EXPECT_EQ((*altered->alternates)[0].kind, AlternateKind::Suffix);
  EXPECT_EQ((*altered->alternates)[0].suffix, "7(b9,#5)");
  // A Suffix alternate carries only the part after the root and leaves `symbol` empty; a Symbol
  // alternate is a complete chord name.
  EXPECT_EQ((*altered->alternates)[0].symbol, "");
  EXPECT_EQ((*altered->alternates)[1].kind, AlternateKind::Symbol);
  EXPECT_EQ((*altered->alternates)[1].symbol, "Abm6/G");

  // Same chord over another bass: only the suffix alternate.
  const auto inverted = AnalyzeChord(Notes("59 63 65 67 68"));
  ASSERT_TRUE(inverted->alternates);
  EXPECT_EQ(inverted->alternates->size(), 1u);
}

TEST(AnalyzeChord, EmptyAndOutOfRangeInput) {
  EXPECT_FALSE(AnalyzeChord(std::vector<int>{}));
  // Pitch classes are non-negative remainders: -12 is a C, 131 a B, -1 a B.
  const auto chord = AnalyzeChord(std::vector<int>{-12, 4, 139});
  // 139 is 11 * 12 + 7, so the three notes reduce to 0, 4 and 7.
  ASSERT_TRUE(chord);
  EXPECT_EQ(chord->symbol, "Cmaj");
  // In C++ -1 % 12 is -1, so a negative remainder needs 12 added to become 11. 131 is 10 * 12 +
  // 11, which leaves a single pitch class, B.
  const auto low = AnalyzeChord(std::vector<int>{-1, 131});
  EXPECT_EQ(low->symbol, "B");
  // The two ends of the int range reduce to 4 and 7. The difference between them doesn't fit in an
  // int, so code that subtracts notes directly would overflow here.
  const auto extreme = AnalyzeChord(std::vector<int>{INT32_MIN, INT32_MAX, 0});
  ASSERT_TRUE(extreme);
  EXPECT_FALSE(extreme->symbol.empty());
}

TEST(AnalyzeChord, AnyListGivesAWellFormedResult) {
  // The fixed seed makes a failing list come back on the next run with the same standard library.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> note(-300, 300);
  for (int trial = 0; trial < 3000; ++trial) {
    // Sizes go from 1 to 9 in turn. An empty list is left out because it gives no chord, which the
    // assertion below would report.
    std::vector<int> notes(static_cast<size_t>(1 + trial % 9));
    for (int& n : notes) n = note(random);
    const auto chord = AnalyzeChord(notes);
    ASSERT_TRUE(chord);
    EXPECT_FALSE(chord->symbol.empty());
    EXPECT_GE(chord->rootPc, 0);
    EXPECT_LT(chord->rootPc, 12);
    EXPECT_GE(chord->bassPc, 0);
    EXPECT_LT(chord->bassPc, 12);
    // All texts must be plain ASCII. Without the cast, a byte from 0x80 up would be negative where
    // char is signed, and would pass.
    for (char c : chord->symbol + chord->name + chord->inversion) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  }
}

// The first argument holds the distances of the chord's notes from the root, the second that of
// the bass. The number in the text is the bass's position in ascending order, so 7 in {0, 4, 7} is
// at index 2 and gives "2nd inversion".
TEST(InversionText, Rows) {
  EXPECT_EQ(InversionText({0, 4, 7}, 0), "Root position");
  EXPECT_EQ(InversionText({0, 4, 7}, 4), "1st inversion");
  EXPECT_EQ(InversionText({0, 4, 7}, 7), "2nd inversion");
  EXPECT_EQ(InversionText({0, 4, 7, 11}, 11), "3rd inversion");
  EXPECT_EQ(InversionText({0, 2, 4, 7, 11}, 11), "4th inversion");
  EXPECT_EQ(InversionText({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 11), "11th inversion");
  // 5 is not among the chord's notes, so it has no position to count.
  EXPECT_EQ(InversionText({0, 4, 7}, 5), "Alternate bass");
  // The list is out of order on purpose: 7 stands first but is the third smallest, so the position
  // must come from the sorted values.
  EXPECT_EQ(InversionText({7, 0, 4}, 7), "2nd inversion");
}

}  // namespace
}  // namespace veltrano
