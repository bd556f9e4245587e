// The chord vocabulary: the 52 dictionary qualities in match order, degree labels,
// extension labels and their sort rank. Tables are built once and read-only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano {

struct ChordQuality {
  std::string suffix;
  std::string name;
  std::vector<int> intervals;
  std::uint16_t mask = 0;  // bit k set when interval k is in `intervals`
};

const std::vector<ChordQuality>& ChordDictionary();
// Index of the first dictionary entry whose interval set equals `mask`, or -1.
int ExactQualityIndex(std::uint16_t mask);

const std::string& DegreeLabel(int interval);
// Empty when the interval has no extension label (0, 4, 7, 10, 11).
const std::string& ExtensionLabel(int interval, bool seventhSounding);
int ExtensionRank(std::string_view label);
// Sort order of the constructive pass: rank, then byte-wise.
bool ExtensionLess(std::string_view a, std::string_view b);

}  // namespace veltrano
