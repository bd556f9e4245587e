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

namespace veltrano {
namespace {

// The musician's reading: one table a rule, each row the notes (lowest first), the style,
// and the symbol as DisplaySymbol writes it with no key (and the inversion where it matters).
struct Reading {
  const char* notes;
  ChordStyle style;
  const char* symbol;
  const char* inversion = nullptr;
};

void CheckReadings(std::initializer_list<Reading> rows) {
  for (const Reading& r : rows) {
    const std::optional<ChordResult> chord = NameChord(Notes(r.notes), r.style);
    ASSERT_TRUE(chord) << r.notes;
    EXPECT_EQ(DisplaySymbol(*chord, "", NameStyle{r.style, NoteNaming::English}), r.symbol) << r.notes;
    if (r.inversion) EXPECT_EQ(chord->inversion, r.inversion) << r.notes;
  }
}

constexpr ChordStyle kStd = ChordStyle::Standard, kLead = ChordStyle::LeadSheet;

TEST(NameChord, TheFifthIsOptional) {
  CheckReadings({
      {"48 52 58", kLead, "C7", "Root position"},   // shells, both orders
      {"48 58 64", kLead, "C7"},
      {"48 51 58", kStd, "Cm7"},                      // not Eb6(no3)/C
      {"48 52 59", kStd, "Cmaj7"},
      {"43 53 59", kLead, "G7"},                      // G F B
      {"50 60 65", kLead, "Dm7"},                     // not F6(no3)/D
      {"48 51 58 62", kLead, "Cm9"},
      {"48 52 57 62", kLead, "C6/9"},                 // not D9(no3)/C
      {"48 58 63 65", kLead, "Cm11"},                 // not F7sus4/C
      {"48 52 59 62 66", kLead, "Cmaj9#11"},          // not D13/C
      {"52 59 60", kStd, "Cmaj7/E"},                  // no reading from the bass: from another root
      {"48 52 55", kStd, "Cmaj"},                     // a whole chord keeps its name
      {"53 57 62", kStd, "Dm/F"},                     // and so does an inverted triad
      {"55 59 62 65 64", kStd, "G13(no9)"},           // and a reference row
  });
}

TEST(NameChord, ExtensionsAsOneNumber) {
  CheckReadings({
      {"48 52 58 62", kStd, "C9"},                    // C7(9)
      {"43 65 69 71 76", kStd, "G13"},                // G7(9,13)
      {"58 62 65 68 72 76 79", kStd, "Bb13(#11)"},    // Bb7(9,#11,5,13): no 5 among them
      {"60 64 67 70 73", kStd, "C7(b9)"},             // an altered tone stays in parentheses
      {"55 59 63 65 68", kStd, "G7(b9,b13)"},
      {"48 50 55", kLead, "Csus2"},                   // Cadd9(no3) on a chart
      {"48 50 55", kStd, "Cadd9(no3)"},               // as the reference row names it
      {"55 59 62 65 64", kLead, "G13"},
      {"38 55 60 65 69", kStd, "Dm11"},               // the So What voicing
  });
}

TEST(NameChord, SlashChordsOverABassThatIsNoTone) {
  CheckReadings({
      {"43 65 69 72", kLead, "F/G", "over G"},        // not Fadd9/G, 1st inversion
      {"36 58 62 65", kLead, "Bb/C", "over C"},
      {"38 48 52 55", kLead, "C/D", "over D"},
      {"40 50 54 57", kLead, "D/E", "over E"},
      {"48 50 54 57", kLead, "D7/C", "3rd inversion"},  // a chord tone in the bass is an inversion
      {"52 55 60", kLead, "C/E", "1st inversion"},
  });
}

TEST(NameChord, CleanSpellingWithNoKey) {
  CheckReadings({
      {"66 69 73", kStd, "F#m"},          // not Gbm (Bbb)
      {"66 69 72 76", kStd, "F#m7b5"},
      {"68 71 74", kLead, "G#\u00b0"},
      {"61 64 68", kStd, "C#m"},          // not Dbm (Fb)
      {"61 64 67 70", kStd, "C#dim7"},
      {"63 67 70", kStd, "Ebmaj"},        // both clean: the flat stays
      {"58 61 65", kStd, "Bbm"},
      {"63 66 70", kStd, "Ebm"},
      {"56 60 63 66", kStd, "Ab7"},
  });
  // A diminished seventh's fifth is spelled on its letter: C Eb Gb Bbb.
  const std::optional<ChordResult> dim7 = NameChord(Notes("60 63 66 69"), kStd);
  EXPECT_EQ(SpellChordNote(6, "", *dim7), "Gb");
}

TEST(NameChord, TwoNotesAreTheirInterval) {
  const struct { const char* notes; const char* symbol; const char* name; } rows[] = {
      {"60 64", "C\u2013E", "Major third"}, {"60 63", "C\u2013Eb", "Minor third"}, {"61 64", "C#\u2013E", "Minor third"},
      {"60 66", "C\u2013F#", "Tritone"},    {"57 60", "A\u2013C", "Minor third"},  {"60 70", "C\u2013Bb", "Minor seventh"},
      {"55 60", "G\u2013C", "Perfect fourth"}, {"62 63", "D\u2013Eb", "Minor second"},
  };
  for (const auto& r : rows) {
    const std::optional<ChordResult> chord = NameChord(Notes(r.notes), kStd);
    ASSERT_TRUE(chord);
    EXPECT_EQ(chord->kind, ChordKind::Interval) << r.notes;
    EXPECT_EQ(DisplaySymbol(*chord, ""), r.symbol) << r.notes;
    EXPECT_EQ(chord->name, r.name) << r.notes;
    EXPECT_FALSE(IsNamedChord(*chord));
  }
  // A fifth stays the power chord; in a key the upper note is spelled on its letter.
  EXPECT_EQ(DisplaySymbol(*NameChord(Notes("60 67"), kStd), ""), "C5");
  EXPECT_EQ(DisplaySymbol(*NameChord(Notes("63 67"), kStd), "Ab"), "Eb\u2013G");
}

}  // namespace
}  // namespace veltrano
