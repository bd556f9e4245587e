// AnalyzeChord: names a set of sounding notes with the dictionary's exact pass, or
// builds a name from a triad plus extensions, or reports an unclassified set.
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace veltrano {

struct ChordTone {
  int pc = 0;
  std::string label;
};

struct AlternateName {
  std::string kind;  // "suffix" or "symbol"
  std::string suffix;
  std::string symbol;
};

struct ChordResult {
  std::string symbol;
  std::string name;
  int rootPc = 0;
  int bassPc = 0;
  std::string inversion;
  std::vector<ChordTone> tones;
  std::optional<std::vector<AlternateName>> alternates;
};

std::optional<ChordResult> AnalyzeChord(std::span<const int> notes);
std::optional<ChordResult> AnalyzeChord(const std::set<int>& notes);
std::string InversionText(std::vector<int> intervals, int bassInterval);

}  // namespace veltrano
