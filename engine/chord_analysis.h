// AnalyzeChord: names a set of sounding notes with the dictionary's exact pass, or
// builds a name from a triad plus extensions, or reports an unclassified set.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace veltrano {

// A chord tone: its pitch class, its degree label ("R", "b3", "#11") and the letter step
// of that degree above the root (0 for the root, 2 for a third, 3 for an eleventh).
struct ChordTone {
  int pc = 0;
  std::string label;
  int step = 0;
};

// Another name: the same root with another suffix, or a whole other symbol.
enum class AlternateKind { Suffix, Symbol };
struct AlternateName {
  AlternateKind kind = AlternateKind::Suffix;
  std::string suffix;
  std::string symbol;
  // A whole symbol's parts (its root, suffix and bass as spelled), for writing it in a style.
  std::string symbolRoot, symbolSuffix, symbolBass;
};

// A single pitch class, a chord with a root and quality, or a set with no reliable name.
enum class ChordKind { SingleNote, Named, Unclassified };

// The name or inversion of a result as a word the user interface translates; None where
// the text is shown as the engine writes it.
enum class ChordWord : std::uint8_t {
  None, SingleNote, Unclassified, RootPosition, FirstInversion, SecondInversion, ThirdInversion, AlternateBass,
  Major, Minor, Diminished, Augmented
};

// The quality word a named chord's suffix starts with, which the numeral turns into its
// case and mark, and how many characters of the suffix it takes.
enum class SuffixHead : std::uint8_t { Plain, Major, Minor, Diminished, HalfDiminished, Augmented };

struct ChordResult {
  ChordKind kind = ChordKind::Named;
  std::uint8_t qualityFlags = 0;  // QualityFlag bits of the named quality
  std::string symbol;
  std::string suffix;  // of a named chord: the quality's part of the symbol ("maj7", "m7b5", "6/9")
  SuffixHead suffixHead = SuffixHead::Plain;
  std::uint8_t suffixHeadLength = 0;
  std::string name;
  ChordWord nameWord = ChordWord::None;  // `name` as a word, where it is one
  int rootPc = 0;
  int bassPc = 0;
  std::string inversion;
  ChordWord inversionWord = ChordWord::None;
  std::vector<ChordTone> tones;
  std::optional<std::vector<AlternateName>> alternates;
};

std::optional<ChordResult> AnalyzeChord(std::span<const int> notes);
std::optional<ChordResult> AnalyzeChord(const std::set<int>& notes);
// The inversion of a bass interval among the chord's intervals (in any order): "Root
// position", "1st inversion", ...; "Alternate bass" when the bass is not among them.
std::string InversionText(std::vector<int> intervals, int bassInterval);
// The word of the inversion at `position` (0 root position, 1 first, ...; -1 alternate
// bass); None past the third.
ChordWord InversionWord(int position);
// The text of an alternate's kind as written in the JSON output: "suffix", "symbol".
const char* AlternateKindText(AlternateKind kind);

}  // namespace veltrano
