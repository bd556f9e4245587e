/*
 * Pins down the table of chord qualities and the helpers that read it: its shape and order, the
 * flags beside each name, lookup by exact interval set, and the labels and ranks of extensions.
 * One helper holds the rules that tie flags to a name, and it runs over the dictionary, the
 * qualities composed from triad and seventh, and the two sixth chords. Table order matters,
 * because two entries may hold the same intervals.
 */
#include "engine/chord_dictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

namespace veltrano {
namespace {

TEST(ChordDictionary, TableInvariants) {
  const auto& dictionary = ChordDictionary();
  ASSERT_EQ(dictionary.size(), 52u);
  for (const ChordQuality& q : dictionary) {
    EXPECT_FALSE(q.suffix.empty());
    // Fatal because front() and back() below are undefined on an empty list.
    ASSERT_FALSE(q.intervals.empty());
    EXPECT_EQ(q.intervals.front(), 0) << q.suffix;
    // Sorted with no equal neighbours means strictly ascending; once sorted, duplicates can only
    // sit side by side.
    EXPECT_TRUE(std::is_sorted(q.intervals.begin(), q.intervals.end()) &&
                std::adjacent_find(q.intervals.begin(), q.intervals.end()) == q.intervals.end())
        << q.suffix;
    // Intervals are folded into one octave, so a ninth is held as 2 and not 14.
    EXPECT_LE(q.intervals.back(), 11);
  }
  EXPECT_EQ(dictionary.front().suffix, "maj13");
  EXPECT_EQ(dictionary.back().suffix, "5");
}

// The flags say in types what the names say in words: each flag matches its name rule for
// every dictionary quality and every quality of the constructive pass.
void ExpectFlagsMatchTheName(std::string_view name, std::uint8_t flags) {
  EXPECT_EQ((flags & kDominantFamily) != 0, name.starts_with("Dominant")) << name;
  EXPECT_EQ((flags & kSuspended) != 0, name.find("Sus") != std::string_view::npos) << name;
  EXPECT_EQ((flags & kNoThird) != 0, name.find("no 3") != std::string_view::npos) << name;
  // Compares the whole name: a longer name that merely starts with this word, such as the seventh
  // below, must leave this flag clear.
  EXPECT_EQ((flags & kDiminishedTriad) != 0, name == "Diminished") << name;
  EXPECT_EQ((flags & kDiminishedSeventh) != 0, name == "Diminished 7th") << name;
}

TEST(ChordDictionary, FlagsFollowTheNames) {
  for (const ChordQuality& q : ChordDictionary()) ExpectFlagsMatchTheName(q.name, q.flags);
  // TriadKind::None is left out because its suffix is empty, which the assertion in the loop
  // forbids; it gets its own check after the loops.
  const TriadKind triads[] = {TriadKind::DominantShell, TriadKind::Major, TriadKind::Minor, TriadKind::Diminished,
                              TriadKind::Augmented,     TriadKind::Sus4,  TriadKind::Sus2};
  for (TriadKind triad : triads) {
    for (SeventhKind seventh : {SeventhKind::None, SeventhKind::Minor, SeventhKind::Major}) {
      const ConstructiveQuality& q = ConstructiveName(triad, seventh);
      ASSERT_STRNE(q.suffix, "") << static_cast<int>(triad);
      ExpectFlagsMatchTheName(q.name, q.flags);
      // A seventh shows in the suffix (the dominant shell has its seventh already).
      const std::string_view suffix = q.suffix;
      if (seventh == SeventhKind::Major && triad != TriadKind::DominantShell)
        EXPECT_NE(suffix.find("maj7"), std::string_view::npos) << suffix;
      if (seventh != SeventhKind::None) EXPECT_NE(suffix.find('7'), std::string_view::npos) << suffix;
      else if (triad != TriadKind::DominantShell) EXPECT_EQ(suffix.find('7'), std::string_view::npos) << suffix;
    }
  }
  EXPECT_STREQ(ConstructiveName(TriadKind::None, SeventhKind::None).suffix, "");
  ExpectFlagsMatchTheName(kMajorSixth.name, kMajorSixth.flags);
  ExpectFlagsMatchTheName(kMinorSixth.name, kMinorSixth.flags);
}

TEST(ChordDictionary, EarlierEntryWinsForSharedIntervals) {
  // add9(no3) (#42) and sus2 (#50) share 0 2 7.
  const int index = ExactQualityIndex(0b10000101);
  // Bit n of the mask stands for interval n, so 0b10000101 is 0, 2 and 7. The check is fatal
  // because a -1 cast to size_t would index far past the table.
  ASSERT_GE(index, 0);
  EXPECT_EQ(ChordDictionary()[static_cast<size_t>(index)].suffix, "add9(no3)");
  EXPECT_EQ(ExactQualityIndex(0b11), -1);
}

TEST(ChordDictionary, LabelsAndRanks) {
  EXPECT_EQ(DegreeLabel(0), "R");
  EXPECT_EQ(DegreeLabel(8), "#5");
  EXPECT_EQ(DegreeLabel(10), "b7");
  EXPECT_EQ(ExtensionLabel(2, true), "9");
  EXPECT_EQ(ExtensionLabel(2, false), "add9");
  EXPECT_EQ(ExtensionLabel(5, false), "add11");
  EXPECT_EQ(ExtensionLabel(7, true), "");
  const struct { const char* label; int rank; } rows[] = {
      {"b9", 10}, {"#9", 10}, {"9", 10},  {"add9", 10}, {"#11", 20}, {"11", 20}, {"add11", 20},
      {"#5", 30}, {"b5", 30}, {"5", 30},  {"13", 40},   {"b13", 40}, {"3", 90},  {"7", 90}, {"b7", 90}};
  for (const auto& r : rows) EXPECT_EQ(ExtensionRank(r.label), r.rank) << r.label;
  std::vector<std::string> labels = {"b13", "#11", "b9", "#9"};
  // Rank decides first: the ninths, then 11, then 13. #9 and b9 both rank 10, so a tie-break has
  // to put the sharp first.
  std::sort(labels.begin(), labels.end(), [](const std::string& a, const std::string& b) { return ExtensionLess(a, b); });
  EXPECT_EQ(labels, (std::vector<std::string>{"#9", "b9", "#11", "b13"}));
}

}  // namespace
}  // namespace veltrano
