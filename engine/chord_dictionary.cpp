// Chord dictionary data and label tables.
#include "engine/chord_dictionary.h"

#include <array>

#include "engine/note_names.h"

namespace veltrano {
namespace {

// Supplies the chord vocabulary that the analysis matches against and names its results with.
// BuildDictionary turns the rows into ChordQuality entries with interval masks, and
// ExactQualityIndex inverts those masks into a lookup table, so the exact pass needs one array
// read per root. ConstructiveName and the extension functions serve the constructive pass, which
// joins a base quality with sorted labels. The dictionary, index and label tables are created on
// first use and then only read, so references to them may be kept.
struct QualityRow {
  const char* suffix;
  const char* name;
  std::vector<int> intervals;
  std::uint8_t flags;
  ChordWord word = ChordWord::None;
};

// Row order is part of the behaviour: when two rows have the same intervals, the earlier one
// answers. The set 0, 2, 7 stands under both add9(no3) and sus2, so an exact match gives
// add9(no3); moving a row can rename a chord.
std::vector<ChordQuality> BuildDictionary() {
  const std::vector<QualityRow> rows = {
      {"maj13", "Major 13th", {0, 2, 4, 7, 9, 11}, 0},
      {"13", "Dominant 13th", {0, 2, 4, 7, 9, 10}, kDominantFamily},
      {"13(no9)", "Dominant 13th (no 9)", {0, 4, 7, 9, 10}, kDominantFamily},
      {"m13", "Minor 13th", {0, 2, 3, 7, 9, 10}, 0},
      {"m13(no9)", "Minor 13th (no 9)", {0, 3, 7, 9, 10}, 0},
      {"maj9#11", "Major 9 Sharp 11", {0, 2, 4, 6, 7, 11}, 0},
      {"maj13(no3)", "Major 13th (no 3)", {0, 2, 7, 9, 11}, kNoThird},
      {"13(no3)", "Dominant 13th (no 3)", {0, 2, 7, 9, 10}, kDominantFamily | kNoThird},
      {"m11", "Minor 11th", {0, 2, 3, 5, 7, 10}, 0},
      {"m11(no9)", "Minor 11th (no 9)", {0, 3, 5, 7, 10}, 0},
      {"11", "Dominant 11th", {0, 2, 4, 5, 7, 10}, kDominantFamily},
      {"11(no9)", "Dominant 11th (no 9)", {0, 4, 5, 7, 10}, kDominantFamily},
      {"maj9", "Major 9th", {0, 2, 4, 7, 11}, 0},
      {"m9", "Minor 9th", {0, 2, 3, 7, 10}, 0},
      {"9", "Dominant 9th", {0, 2, 4, 7, 10}, kDominantFamily},
      {"6/9", "Six Nine", {0, 2, 4, 7, 9}, 0},
      {"maj9(no3)", "Major 9th (no 3)", {0, 2, 7, 11}, kNoThird},
      {"9(no3)", "Dominant 9th (no 3)", {0, 2, 7, 10}, kDominantFamily | kNoThird},
      {"m6/9", "Minor Six Nine", {0, 2, 3, 7, 9}, 0},
      {"7(b9,b13)", "Dominant 7 Altered", {0, 1, 4, 8, 10}, kDominantFamily},
      {"7(#9,b13)", "Dominant 7 Altered", {0, 3, 4, 8, 10}, kDominantFamily},
      {"7(b9,#11)", "Dominant 7 Altered", {0, 1, 4, 6, 10}, kDominantFamily},
      {"7(b9)", "Dominant 7 Flat 9", {0, 1, 4, 7, 10}, kDominantFamily},
      {"7(#9)", "Dominant 7 Sharp 9", {0, 3, 4, 7, 10}, kDominantFamily},
      {"m7(b9)", "Minor 7 Flat 9", {0, 1, 3, 7, 10}, 0},
      {"7(b5)", "Dominant 7 Flat 5", {0, 4, 6, 10}, kDominantFamily},
      {"7(#5)", "Dominant 7 Sharp 5", {0, 4, 8, 10}, kDominantFamily},
      {"maj7(#11)", "Major 7 Sharp 11", {0, 4, 6, 7, 11}, 0},
      {"maj7", "Major 7th", {0, 4, 7, 11}, 0},
      {"maj7(no3)", "Major 7th (no 3)", {0, 7, 11}, kNoThird},
      {"7(no3)", "Dominant 7th (no 3)", {0, 7, 10}, kDominantFamily | kNoThird},
      {"m7", "Minor 7th", {0, 3, 7, 10}, 0},
      {"7", "Dominant 7th", {0, 4, 7, 10}, kDominantFamily},
      {"m(maj7)", "Minor Major 7th", {0, 3, 7, 11}, 0},
      {"m7b5", "Half-diminished 7th", {0, 3, 6, 10}, 0},
      {"dim7", "Diminished 7th", {0, 3, 6, 9}, kDiminishedSeventh},
      {"6(no3)", "Sixth (no 3)", {0, 7, 9}, kNoThird},
      {"6", "Major 6th", {0, 4, 7, 9}, 0},
      {"m6", "Minor 6th", {0, 3, 7, 9}, 0},
      {"add9", "Add 9", {0, 2, 4, 7}, 0},
      {"m(add9)", "Minor Add 9", {0, 2, 3, 7}, 0},
      {"add9(no3)", "Add 9 (no 3)", {0, 2, 7}, kNoThird},
      {"add11", "Add 11", {0, 4, 5, 7}, 0},
      {"m(add11)", "Minor Add 11", {0, 3, 5, 7}, 0},
      {"7sus4", "Dominant 7 Sus 4", {0, 5, 7, 10}, kDominantFamily | kSuspended},
      {"maj", "Major", {0, 4, 7}, 0, ChordWord::Major},
      {"m", "Minor", {0, 3, 7}, 0, ChordWord::Minor},
      {"dim", "Diminished", {0, 3, 6}, kDiminishedTriad, ChordWord::Diminished},
      {"aug", "Augmented", {0, 4, 8}, 0, ChordWord::Augmented},
      {"sus2", "Suspended 2nd", {0, 2, 7}, kSuspended},
      {"sus4", "Suspended 4th", {0, 5, 7}, kSuspended},
      {"5", "Power Chord", {0, 7}, 0},
  };
  std::vector<ChordQuality> dictionary;
  dictionary.reserve(rows.size());
  for (const QualityRow& row : rows) {
    ChordQuality quality{row.suffix, row.name, row.intervals, 0, row.flags, row.word};
    // Intervals 0, 4, 7 give 1 + 16 + 128 = 145. They must stay within 0 to 11, because the mask
    // later indexes a table of 4096 slots and an interval of 12 would already reach 4096.
    for (int interval : row.intervals) quality.mask |= static_cast<std::uint16_t>(1u << interval);
    dictionary.push_back(std::move(quality));
  }
  return dictionary;
}

// The constructive pass's qualities: per base triad, without a seventh, with the minor
// seventh and with the major seventh.
struct TriadRow {
  TriadKind triad;
  ConstructiveQuality plain, minorSeventh, majorSeventh;
};
// DominantShell repeats one entry, so the seventh asked for makes no difference. The augmented
// sevenths carry the sharp fifth in their name but not in their suffix; Describe adds it as a #5
// label.
constexpr TriadRow kTriadRows[] = {
    {TriadKind::DominantShell, {"7", "Dominant 7th", kDominantFamily}, {"7", "Dominant 7th", kDominantFamily},
     {"7", "Dominant 7th", kDominantFamily}},
    {TriadKind::Major, {"maj", "Major", 0, ChordWord::Major}, {"7", "Dominant 7th", kDominantFamily},
     {"maj7", "Major 7th", 0}},
    {TriadKind::Minor, {"m", "Minor", 0, ChordWord::Minor}, {"m7", "Minor 7th", 0}, {"m(maj7)", "Minor Major 7th", 0}},
    {TriadKind::Diminished, {"dim", "Diminished", kDiminishedTriad, ChordWord::Diminished},
     {"m7b5", "Half-diminished 7th", 0}, {"dim(maj7)", "Diminished Major 7th", 0}},
    {TriadKind::Augmented, {"aug", "Augmented", 0, ChordWord::Augmented}, {"7", "Dominant 7 Sharp 5", kDominantFamily},
     {"maj7", "Major 7 Sharp 5", 0}},
    {TriadKind::Sus4, {"sus4", "Suspended 4th", kSuspended},
     {"7sus4", "Dominant 7 Sus 4", kDominantFamily | kSuspended}, {"maj7sus4", "Major 7 Sus 4", kSuspended}},
    {TriadKind::Sus2, {"sus2", "Suspended 2nd", kSuspended},
     {"7sus2", "Dominant 7 Sus 2", kDominantFamily | kSuspended}, {"maj7sus2", "Major 7 Sus 2", kSuspended}},
};

}  // namespace

// The result refers to static storage, so Describe may hold its address. TriadKind::None has no
// row and gets the entry with empty texts.
const ConstructiveQuality& ConstructiveName(TriadKind triad, SeventhKind seventh) {
  static constexpr ConstructiveQuality kNone{"", "", 0};
  for (const TriadRow& row : kTriadRows) {
    if (row.triad != triad) continue;
    return seventh == SeventhKind::Major ? row.majorSeventh : seventh == SeventhKind::Minor ? row.minorSeventh : row.plain;
  }
  return kNone;
}

// Written maj6, where the dictionary row for the same four notes is 6, so ReadSuffix finds a Major
// head here and a Plain one there.
const ConstructiveQuality kMajorSixth{"maj6", "Major 6th", 0};
const ConstructiveQuality kMinorSixth{"m6", "Minor 6th", 0};

const std::vector<ChordQuality>& ChordDictionary() {
  static const std::vector<ChordQuality> dictionary = BuildDictionary();
  return dictionary;
}

int ExactQualityIndex(std::uint16_t mask) {
  // One slot per 12-bit interval set; the first entry in dictionary order wins.
  static const std::array<std::int8_t, 4096> index = [] {
    // A signed byte holds indexes up to 127, which bounds the size of the dictionary; -1 marks a
    // set without an entry.
    std::array<std::int8_t, 4096> table;
    table.fill(-1);
    const std::vector<ChordQuality>& dictionary = ChordDictionary();
    // Runs from the last entry to the first, so that an earlier row overwrites a later one with
    // the same mask.
    for (size_t i = dictionary.size(); i-- > 0;) table[dictionary[i].mask] = static_cast<std::int8_t>(i);
    return table;
  }();
  return index[mask & 0xFFF];
}

const ChordQuality* QualityBySuffix(std::string_view suffix) {
  for (const ChordQuality& quality : ChordDictionary())
    if (quality.suffix == suffix) return &quality;
  return nullptr;
}

// Any interval is accepted, negative ones too: -9 counts as 3 and gives b3. Unclassified relies on
// this when a note's pitch class is below that of the bass.
const std::string& DegreeLabel(int interval) {
  static const std::vector<std::string> labels = {"R", "b2", "2", "b3", "3",  "4",
                                                  "b5", "5", "#5", "6", "b7", "7"};
  return labels[Mod(interval, 12)];
}

// Goes entry by entry with the labels of DegreeLabel, so the two tables must change together.
// LabelTones sets another step where it renames a degree, such as 3 for #11 in place of 4 for b5.
int DegreeStep(int interval) {
  static constexpr int kSteps[12] = {0, 1, 1, 2, 2, 3, 4, 4, 4, 5, 6, 6};
  return kSteps[Mod(interval, 12)];
}

// Without a seventh, 2 and 5 read add9 and add11; the other labels are the same in both tables.
// Intervals are not wrapped as in DegreeLabel: outside 0 to 11 the answer is empty, and Describe
// then falls back to the degree.
const std::string& ExtensionLabel(int interval, bool seventhSounding) {
  static const std::string kNone;
  static const std::vector<std::string> withSeventh = {"", "b9", "9", "#9", "", "11",
                                                       "#11", "", "b13", "13", "", ""};
  static const std::vector<std::string> withoutSeventh = {"", "b9", "add9", "#9", "", "add11",
                                                          "#11", "", "b13", "13", "", ""};
  if (interval < 0 || interval > 11) return kNone;
  return (seventhSounding ? withSeventh : withoutSeventh)[interval];
}

// Sorts ninths, elevenths, fifths, then thirteenths, with other degrees such as b7 last: b13, #11,
// b9 come out as b9, #11, b13.
int ExtensionRank(std::string_view label) {
  if (label.find('9') != std::string_view::npos) return 10;
  if (label.find("11") != std::string_view::npos) return 20;
  if (label.find('5') != std::string_view::npos) return 30;
  if (label.find("13") != std::string_view::npos) return 40;
  return 90;
}

// Within a rank the bytes decide, which puts #9 before 9 and 9 before b9. Equal labels compare
// false both ways, as a sort needs.
bool ExtensionLess(std::string_view a, std::string_view b) {
  const int ra = ExtensionRank(a);
  const int rb = ExtensionRank(b);
  if (ra != rb) return ra < rb;
  return a < b;
}

}  // namespace veltrano
