// Roman numerals: the degree from the spelled root's letter, an accidental against the
// key's scale note on that letter, the case from the quality, and the quality word of the
// symbol's suffix turned into the usual marks.
#include "engine/roman_numeral.h"

#include <algorithm>

#include "engine/chord_dictionary.h"
#include "engine/chord_display.h"
#include "engine/key_context.h"
#include "engine/note_names.h"

namespace veltrano {
namespace {

constexpr const char* kUpper[7] = {"I", "II", "III", "IV", "V", "VI", "VII"};
constexpr const char* kLower[7] = {"i", "ii", "iii", "iv", "v", "vi", "vii"};

// The numeral of scale degree `degree` as a target, upper case when the key's triad on it
// is major; in minor the dominant is major too (V/V, as with the raised seventh).
std::string DegreeNumeral(const KeyInfo& key, int degree) {
  if (key.minor && degree == 4) return kUpper[4];
  const int root = PitchClassOfName(key.scale[static_cast<size_t>(degree)]);
  const int third = Mod(PitchClassOfName(key.scale[static_cast<size_t>((degree + 2) % 7)]) - root, 12);
  return third == 4 ? kUpper[degree] : kLower[degree];
}

// An added sixth is written "(add6)": "6" alone reads as a first-inversion triad in a
// numeral. "6" -> "(add6)", "6/9" -> "(add6,9)", "6(#9)" -> "(add6,#9)".
std::string AddedSixth(const std::string& quality) {
  if (quality.empty() || quality[0] != '6') return quality;
  std::string rest = quality.substr(1), added = "add6";
  if (rest.starts_with("/9")) {
    added += ",9";
    rest = rest.substr(2);
  }
  if (rest.starts_with("(")) return "(" + added + "," + rest.substr(1);
  return "(" + added + ")" + rest;
}

// The inversion as figured bass: a triad's quality mark then 6 or 64; a seventh chord's
// 7 becomes 65, 43 or 42.
std::string WithFigures(const ChordResult& chord, const std::string& quality) {
  int inversion = -1;
  switch (chord.inversionWord) {
    case ChordWord::RootPosition: inversion = 0; break;
    case ChordWord::FirstInversion: inversion = 1; break;
    case ChordWord::SecondInversion: inversion = 2; break;
    case ChordWord::ThirdInversion: inversion = 3; break;
    default: return quality;
  }
  const bool triad = chord.nameWord == ChordWord::Major || chord.nameWord == ChordWord::Minor ||
                     chord.nameWord == ChordWord::Diminished || chord.nameWord == ChordWord::Augmented;
  if (triad) {
    if (inversion > 2) return quality;
    static const char* const kTriad[3] = {"", "6", "64"};
    return quality + kTriad[inversion];
  }
  // A seventh chord: its quality ends in the 7, with nothing after it.
  const bool seventh = chord.tones.size() == 4 && !quality.empty() && quality.back() == '7' &&
                       quality.find_first_of("(+") == std::string::npos && quality.find("9") == std::string::npos;
  if (!seventh) return quality;
  static const char* const kSeventh[4] = {"7", "65", "43", "42"};
  return quality.substr(0, quality.size() - 1) + kSeventh[inversion];
}

}  // namespace

std::string RomanNumeral(const ChordResult& chord, std::string_view keyId, bool figures) {
  const KeyInfo* key = FindKey(keyId);
  return RomanNumeral(chord, key, RootSpellingInKey(chord, key), figures);
}

std::string RomanNumeral(const ChordResult& chord, const KeyInfo* key, const RootSpelling& root, bool figures) {
  if (key == nullptr || key->scale.size() != 7 || !IsNamedChord(chord)) return "";
  // The quality: lower case for minor, diminished and half-diminished chords; the quality
  // word becomes a mark and the rest of the suffix follows it.
  const std::string& suffix = chord.suffix;
  const std::string rest = suffix.substr(std::min<size_t>(chord.suffixHeadLength, suffix.size()));
  const bool lower = chord.suffixHead == SuffixHead::HalfDiminished || chord.suffixHead == SuffixHead::Diminished ||
                     chord.suffixHead == SuffixHead::Minor;
  std::string quality;
  // (Appended rather than concatenated: GCC 12 warns falsely about `"..." + string` at -O3.)
  switch (chord.suffixHead) {
    case SuffixHead::HalfDiminished: quality.append("\u00f87").append(rest); break;
    case SuffixHead::Diminished: quality.append("\u00b0").append(rest); break;
    case SuffixHead::Augmented: quality.append("+").append(rest); break;
    // "maj" names the major seventh before 7, 9, 11 and 13; before anything else it is the
    // plain major triad, which adds nothing to an upper-case numeral.
    case SuffixHead::Major: quality = !rest.empty() && rest[0] >= '1' && rest[0] <= '9' && rest[0] != '6' ? suffix : rest; break;
    case SuffixHead::Minor: quality = rest; break;
    case SuffixHead::Plain: quality = suffix; break;
  }
  quality = AddedSixth(quality);
  if (figures) quality = WithFigures(chord, quality);

  if (root.secondaryTarget >= 0) {
    // V of x (a dominant seventh or a major triad) or the leading-tone chord of x; of the
    // tonic it is plain V or vii°.
    const bool leadingTone = (chord.qualityFlags & (kDiminishedTriad | kDiminishedSeventh)) != 0;
    std::string numeral = std::string(leadingTone ? "vii" : "V") + quality;
    if (root.secondaryTarget != 0) numeral.append("/").append(DegreeNumeral(*key, root.secondaryTarget));
    return numeral;
  }
  const int degree = Mod(LetterIndex(root.name) - LetterIndex(key->tonic), 7);
  int shift = AccidentalCount(root.name) - AccidentalCount(key->scale[static_cast<size_t>(degree)]);
  // In a minor key the raised seventh, a semitone below the tonic, is written plain (vii°).
  if (key->minor && degree == 6 && Mod(PitchClassOfName(root.name) + 1, 12) == PitchClassOfName(key->tonic)) shift = 0;
  std::string accidental;
  for (int i = 0; i < shift; ++i) accidental += '#';
  for (int i = 0; i > shift; --i) accidental += 'b';
  return accidental + (lower ? kLower[degree] : kUpper[degree]) + quality;
}

}  // namespace veltrano
