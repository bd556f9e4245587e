// AnalyzeChord: names a set of sounding notes with the dictionary's exact pass, or
// builds a name from a triad plus extensions, or reports an unclassified set.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/name_style.h"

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

// A single pitch class, a chord with a root and quality, a set with no reliable name, or
// two notes named by their interval (NameChord only).
enum class ChordKind { SingleNote, Named, Unclassified, Interval };

// The name or inversion of a result as a word the user interface translates; None where
// the text is shown as the engine writes it.
enum class ChordWord : std::uint8_t {
  None, SingleNote, Unclassified, RootPosition, FirstInversion, SecondInversion, ThirdInversion, AlternateBass,
  Major, Minor, Diminished, Augmented,
  OverBass,  // a chord over a bass that is none of its tones: "over G", the bass as spelled
  MinorSecond, MajorSecond, MinorThird, MajorThird, PerfectFourth, Tritone, MinorSixth, MajorSixth, MinorSeventh,
  MajorSeventh
};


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
// The root pitch class of the chord the dictionary names for `notes`; -1 when it names none.
int NamedChordRoot(std::span<const int> notes);

// The chord as musicians name it, for every text the program shows: AnalyzeChord's name
// wherever it is one a chart prints, else the musician's reading.
//  - The fifth is optional: where the analysis finds no chord, or names it from another
//    root without its third or as a sus chord, a dictionary chord on the bass with only
//    its fifth left out is the name (C E Bb: C7; C Eb Bb: Cm7; C Bb Eb F: Cm11).
//  - Extensions as one number: the highest natural extension of a seventh chord names it
//    and only altered or added tones stay in parentheses (C9, G13, Bb13(#11)); a "5" is a
//    chord tone, never an extension. In Standard this rewrites only such lists; in the
//    Lead sheet and Jazz styles also the dictionary's "(no9)" names and add9(no3) (sus2).
//  - A triad or seventh chord over a bass that the reading would take for its 9th, 11th or
//    13th is that chord over the bass (F/G, Bb/C), its inversion "over" the bass.
//  - Two notes are their interval ("C-E", Major third); a fifth stays the power chord.
//  - With no key, a black-key root is spelled so that no chord tone needs a double flat
//    or sharp, or names a white key by another letter (F#m, not Gbm with Bbb; C#m, not
//    Dbm with Fb), unless the other spelling needs them too.
std::optional<ChordResult> NameChord(std::span<const int> notes, ChordStyle style);
std::optional<ChordResult> NameChord(const std::set<int>& notes, ChordStyle style);
// The inversion of a bass interval among the chord's intervals (in any order): "Root
// position", "1st inversion", ...; "Alternate bass" when the bass is not among them.
std::string InversionText(std::vector<int> intervals, int bassInterval);
// The word of the inversion at `position` (0 root position, 1 first, ...; -1 alternate
// bass); None past the third.
ChordWord InversionWord(int position);
// The text of an alternate's kind as written in the JSON output: "suffix", "symbol".
const char* AlternateKindText(AlternateKind kind);

}  // namespace veltrano
