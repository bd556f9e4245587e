// The chord vocabulary: the 52 dictionary qualities in match order, degree labels,
// extension labels and their sort rank. Tables are built once and read-only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chord_analysis.h"

namespace veltrano {

// What the spelling and numeral rules need of a quality beyond its intervals.
enum QualityFlag : std::uint8_t {
  kDominantFamily = 1,      // a dominant-seventh quality (its name starts "Dominant")
  kSuspended = 2,           // a suspended quality ("Sus" in its name)
  kNoThird = 4,             // without its third ("(no 3)")
  kDiminishedTriad = 8,     // the diminished triad itself
  kDiminishedSeventh = 16,  // the diminished seventh
};

struct ChordQuality {
  std::string suffix;
  std::string name;
  std::vector<int> intervals;
  std::uint16_t mask = 0;  // bit k set when interval k is in `intervals`
  std::uint8_t flags = 0;  // QualityFlag bits
  ChordWord word = ChordWord::None;  // the name as a word (the four triads)
};

const std::vector<ChordQuality>& ChordDictionary();

// The constructive pass's base triads (with the dominant shell: major third and minor
// seventh over tensions), and the seventh above them.
enum class TriadKind { None, DominantShell, Major, Minor, Diminished, Augmented, Sus4, Sus2 };
enum class SeventhKind { None, Minor, Major };
struct ConstructiveQuality {
  const char* suffix;
  const char* name;
  std::uint8_t flags;
  ChordWord word = ChordWord::None;
};
// The suffix, name and flags of a base triad with its seventh; empty for TriadKind::None.
const ConstructiveQuality& ConstructiveName(TriadKind triad, SeventhKind seventh);
// A major or minor triad with a sixth and no seventh.
extern const ConstructiveQuality kMajorSixth;
extern const ConstructiveQuality kMinorSixth;

// Scores: the exact pass takes the highest of 100 per interval plus the bass bonus when
// the root is the bass; the constructive pass scores each candidate root as
// kLabelRoom - kLabelCost x its extension labels + the triad or seventh base + the
// root-in-bass bonus + the dominant-shell bonus.
inline constexpr int kExactPerInterval = 100;
inline constexpr int kExactRootInBass = 24;
inline constexpr int kLabelRoom = 45;
inline constexpr int kLabelCost = 3;
inline constexpr int kTriadBase = 100;
inline constexpr int kSeventhBase = 118;
inline constexpr int kConstructiveRootInBass = 28;
inline constexpr int kDominantShellBonus = 24;
// Index of the first dictionary entry whose interval set equals `mask`, or -1.
int ExactQualityIndex(std::uint16_t mask);
// The dictionary entry written with `suffix`, or null.
const ChordQuality* QualityBySuffix(std::string_view suffix);

const std::string& DegreeLabel(int interval);
// The letter step of that label above the root: 0 for "R", 2 for "b3" and "3", 4 for "#5".
int DegreeStep(int interval);
// Empty when the interval has no extension label (0, 4, 7, 10, 11).
const std::string& ExtensionLabel(int interval, bool seventhSounding);
int ExtensionRank(std::string_view label);
// Sort order of the constructive pass: rank, then byte-wise.
bool ExtensionLess(std::string_view a, std::string_view b);

}  // namespace veltrano
