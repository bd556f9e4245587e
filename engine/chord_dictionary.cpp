// Chord dictionary data and label tables.
#include "engine/chord_dictionary.h"

#include <array>

#include "engine/note_names.h"

namespace veltrano {
namespace {

struct QualityRow {
  const char* suffix;
  const char* name;
  std::vector<int> intervals;
};

std::vector<ChordQuality> BuildDictionary() {
  const std::vector<QualityRow> rows = {
      {"maj13", "Major 13th", {0, 2, 4, 7, 9, 11}},
      {"13", "Dominant 13th", {0, 2, 4, 7, 9, 10}},
      {"13(no9)", "Dominant 13th (no 9)", {0, 4, 7, 9, 10}},
      {"m13", "Minor 13th", {0, 2, 3, 7, 9, 10}},
      {"m13(no9)", "Minor 13th (no 9)", {0, 3, 7, 9, 10}},
      {"maj9#11", "Major 9 Sharp 11", {0, 2, 4, 6, 7, 11}},
      {"maj13(no3)", "Major 13th (no 3)", {0, 2, 7, 9, 11}},
      {"13(no3)", "Dominant 13th (no 3)", {0, 2, 7, 9, 10}},
      {"m11", "Minor 11th", {0, 2, 3, 5, 7, 10}},
      {"m11(no9)", "Minor 11th (no 9)", {0, 3, 5, 7, 10}},
      {"11", "Dominant 11th", {0, 2, 4, 5, 7, 10}},
      {"11(no9)", "Dominant 11th (no 9)", {0, 4, 5, 7, 10}},
      {"maj9", "Major 9th", {0, 2, 4, 7, 11}},
      {"m9", "Minor 9th", {0, 2, 3, 7, 10}},
      {"9", "Dominant 9th", {0, 2, 4, 7, 10}},
      {"6/9", "Six Nine", {0, 2, 4, 7, 9}},
      {"maj9(no3)", "Major 9th (no 3)", {0, 2, 7, 11}},
      {"9(no3)", "Dominant 9th (no 3)", {0, 2, 7, 10}},
      {"m6/9", "Minor Six Nine", {0, 2, 3, 7, 9}},
      {"7(b9,b13)", "Dominant 7 Altered", {0, 1, 4, 8, 10}},
      {"7(#9,b13)", "Dominant 7 Altered", {0, 3, 4, 8, 10}},
      {"7(b9,#11)", "Dominant 7 Altered", {0, 1, 4, 6, 10}},
      {"7(b9)", "Dominant 7 Flat 9", {0, 1, 4, 7, 10}},
      {"7(#9)", "Dominant 7 Sharp 9", {0, 3, 4, 7, 10}},
      {"m7(b9)", "Minor 7 Flat 9", {0, 1, 3, 7, 10}},
      {"7(b5)", "Dominant 7 Flat 5", {0, 4, 6, 10}},
      {"7(#5)", "Dominant 7 Sharp 5", {0, 4, 8, 10}},
      {"maj7(#11)", "Major 7 Sharp 11", {0, 4, 6, 7, 11}},
      {"maj7", "Major 7th", {0, 4, 7, 11}},
      {"maj7(no3)", "Major 7th (no 3)", {0, 7, 11}},
      {"7(no3)", "Dominant 7th (no 3)", {0, 7, 10}},
      {"m7", "Minor 7th", {0, 3, 7, 10}},
      {"7", "Dominant 7th", {0, 4, 7, 10}},
      {"m(maj7)", "Minor Major 7th", {0, 3, 7, 11}},
      {"m7b5", "Half-diminished 7th", {0, 3, 6, 10}},
      {"dim7", "Diminished 7th", {0, 3, 6, 9}},
      {"6(no3)", "Sixth (no 3)", {0, 7, 9}},
      {"6", "Major 6th", {0, 4, 7, 9}},
      {"m6", "Minor 6th", {0, 3, 7, 9}},
      {"add9", "Add 9", {0, 2, 4, 7}},
      {"m(add9)", "Minor Add 9", {0, 2, 3, 7}},
      {"add9(no3)", "Add 9 (no 3)", {0, 2, 7}},
      {"add11", "Add 11", {0, 4, 5, 7}},
      {"m(add11)", "Minor Add 11", {0, 3, 5, 7}},
      {"7sus4", "Dominant 7 Sus 4", {0, 5, 7, 10}},
      {"maj", "Major", {0, 4, 7}},
      {"m", "Minor", {0, 3, 7}},
      {"dim", "Diminished", {0, 3, 6}},
      {"aug", "Augmented", {0, 4, 8}},
      {"sus2", "Suspended 2nd", {0, 2, 7}},
      {"sus4", "Suspended 4th", {0, 5, 7}},
      {"5", "Power Chord", {0, 7}},
  };
  std::vector<ChordQuality> dictionary;
  dictionary.reserve(rows.size());
  for (const QualityRow& row : rows) {
    ChordQuality quality{row.suffix, row.name, row.intervals, 0};
    for (int interval : row.intervals) quality.mask |= static_cast<std::uint16_t>(1u << interval);
    dictionary.push_back(std::move(quality));
  }
  return dictionary;
}

}  // namespace

const std::vector<ChordQuality>& ChordDictionary() {
  static const std::vector<ChordQuality> dictionary = BuildDictionary();
  return dictionary;
}

int ExactQualityIndex(std::uint16_t mask) {
  // One slot per 12-bit interval set; the first entry in dictionary order wins.
  static const std::array<std::int8_t, 4096> index = [] {
    std::array<std::int8_t, 4096> table;
    table.fill(-1);
    const std::vector<ChordQuality>& dictionary = ChordDictionary();
    for (size_t i = dictionary.size(); i-- > 0;) table[dictionary[i].mask] = static_cast<std::int8_t>(i);
    return table;
  }();
  return index[mask & 0xFFF];
}

const std::string& DegreeLabel(int interval) {
  static const std::vector<std::string> labels = {"R", "b2", "2", "b3", "3",  "4",
                                                  "b5", "5", "#5", "6", "b7", "7"};
  return labels[Mod(interval, 12)];
}

const std::string& ExtensionLabel(int interval, bool seventhSounding) {
  static const std::string kNone;
  static const std::vector<std::string> withSeventh = {"", "b9", "9", "#9", "", "11",
                                                       "#11", "", "b13", "13", "", ""};
  static const std::vector<std::string> withoutSeventh = {"", "b9", "add9", "#9", "", "add11",
                                                          "#11", "", "b13", "13", "", ""};
  if (interval < 0 || interval > 11) return kNone;
  return (seventhSounding ? withSeventh : withoutSeventh)[interval];
}

int ExtensionRank(std::string_view label) {
  if (label.find('9') != std::string_view::npos) return 10;
  if (label.find("11") != std::string_view::npos) return 20;
  if (label.find('5') != std::string_view::npos) return 30;
  if (label.find("13") != std::string_view::npos) return 40;
  return 90;
}

bool ExtensionLess(std::string_view a, std::string_view b) {
  const int ra = ExtensionRank(a);
  const int rb = ExtensionRank(b);
  if (ra != rb) return ra < rb;
  return a < b;
}

}  // namespace veltrano
