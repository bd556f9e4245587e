// Chord analysis: exact dictionary pass, constructive pass, unclassified fallback.
// Works on a 12-bit pitch-class mask; strings are built only for the winning candidate.
#include "engine/chord_analysis.h"

#include <bit>
#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/chord_dictionary.h"
#include "engine/note_names.h"

namespace veltrano {
namespace {

std::uint16_t RotateToRoot(std::uint16_t pcMask, int root) {
  const unsigned m = pcMask;
  const unsigned rotated = (m >> root) | (m << (12 - root));
  return static_cast<std::uint16_t>(rotated & 0xFFF);
}

bool Has(std::uint16_t mask, int interval) { return (mask >> interval) & 1u; }

std::string InversionForPosition(int position);

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

enum class TriadKind { None, DominantShell, Major, Minor, Diminished, Augmented, Sus4, Sus2 };

constexpr std::uint16_t Bits(std::initializer_list<int> list) {
  std::uint16_t m = 0;
  for (int i : list) m = static_cast<std::uint16_t>(m | (1u << i));
  return m;
}

// The base-triad rules of the constructive pass, in order.
TriadKind BaseTriad(std::uint16_t s) {
  const bool tension = Has(s, 1) || Has(s, 2) || Has(s, 3) || Has(s, 6) || Has(s, 8) || Has(s, 9);
  if (Has(s, 4) && Has(s, 10) && tension && !Has(s, 11)) return TriadKind::DominantShell;
  if (Has(s, 4) && Has(s, 7)) return TriadKind::Major;
  if (Has(s, 3) && Has(s, 7)) return TriadKind::Minor;
  if (Has(s, 3) && Has(s, 6)) return TriadKind::Diminished;
  if (Has(s, 4) && Has(s, 8)) return TriadKind::Augmented;
  if (Has(s, 5) && Has(s, 7)) return TriadKind::Sus4;
  if (Has(s, 2) && Has(s, 7)) return TriadKind::Sus2;
  return TriadKind::None;
}

// One root's outcome of the constructive pass; text is built only for the winner.
struct Candidate {
  TriadKind triad = TriadKind::None;
  std::uint16_t intervals = 0;
  std::uint16_t explained = 0;
  int score = 0;
};

bool Evaluate(std::uint16_t s, bool rootIsBass, Candidate& out) {
  const TriadKind triad = BaseTriad(s);
  if (triad == TriadKind::None) return false;
  std::uint16_t explained = 0;
  switch (triad) {
    case TriadKind::DominantShell: explained = Bits({0, 4, 10}); break;
    case TriadKind::Major: explained = Bits({0, 4, 7}); break;
    case TriadKind::Minor: explained = Bits({0, 3, 7}); break;
    case TriadKind::Diminished: explained = Bits({0, 3, 6}); break;
    case TriadKind::Augmented: explained = Bits({0, 4, 8}); break;
    case TriadKind::Sus4: explained = Bits({0, 5, 7}); break;
    case TriadKind::Sus2: explained = Bits({0, 2, 7}); break;
    case TriadKind::None: break;
  }
  const bool major7 = Has(s, 11);
  const bool minor7 = Has(s, 10);
  const bool seventh = major7 || minor7;
  if (major7) {
    explained |= Bits({11});
    if (triad == TriadKind::Augmented) explained &= static_cast<std::uint16_t>(~Bits({8}));
  } else if (minor7) {
    explained |= Bits({10});
    if (triad == TriadKind::Augmented) explained &= static_cast<std::uint16_t>(~Bits({8}));
  } else if (Has(s, 9) && (triad == TriadKind::Major || triad == TriadKind::Minor)) {
    explained |= Bits({9});
  }
  const int labelCount = std::popcount(static_cast<unsigned>(s & ~explained));
  out.triad = triad;
  out.intervals = s;
  out.explained = explained;
  out.score = 15 * 3 - 3 * labelCount + (seventh ? 118 : 100) + (rootIsBass ? 28 : 0) +
              (triad == TriadKind::DominantShell ? 24 : 0);
  return true;
}

// Suffix and name of the winning candidate (steps 4.4 to 4.8).
void Describe(const Candidate& c, std::string& suffix, std::string& name) {
  const std::uint16_t s = c.intervals;
  const bool major7 = Has(s, 11);
  const bool minor7 = Has(s, 10);
  const bool seventh = major7 || minor7;
  const char* sfx = "";
  const char* nm = "";
  switch (c.triad) {
    case TriadKind::DominantShell: sfx = "7", nm = "Dominant 7th"; break;
    case TriadKind::Major:
      sfx = major7 ? "maj7" : minor7 ? "7" : "maj";
      nm = major7 ? "Major 7th" : minor7 ? "Dominant 7th" : "Major";
      break;
    case TriadKind::Minor:
      sfx = major7 ? "m(maj7)" : minor7 ? "m7" : "m";
      nm = major7 ? "Minor Major 7th" : minor7 ? "Minor 7th" : "Minor";
      break;
    case TriadKind::Diminished:
      sfx = major7 ? "dim(maj7)" : minor7 ? "m7b5" : "dim";
      nm = major7 ? "Diminished Major 7th" : minor7 ? "Half-diminished 7th" : "Diminished";
      break;
    case TriadKind::Augmented:
      sfx = major7 ? "maj7" : minor7 ? "7" : "aug";
      nm = major7 ? "Major 7 Sharp 5" : minor7 ? "Dominant 7 Sharp 5" : "Augmented";
      break;
    case TriadKind::Sus4:
      sfx = major7 ? "maj7sus4" : minor7 ? "7sus4" : "sus4";
      nm = major7 ? "Major 7 Sus 4" : minor7 ? "Dominant 7 Sus 4" : "Suspended 4th";
      break;
    case TriadKind::Sus2:
      sfx = major7 ? "maj7sus2" : minor7 ? "7sus2" : "sus2";
      nm = major7 ? "Major 7 Sus 2" : minor7 ? "Dominant 7 Sus 2" : "Suspended 2nd";
      break;
    case TriadKind::None: break;
  }
  suffix = sfx;
  name = nm;
  if (!seventh && Has(s, 9) && (c.triad == TriadKind::Major || c.triad == TriadKind::Minor)) {
    suffix += "6";
    name = c.triad == TriadKind::Minor ? "Minor 6th" : "Major 6th";
  }

  static const std::string kSharpFive = "#5";
  const std::string* labels[12];
  int count = 0;
  const std::uint16_t extra = static_cast<std::uint16_t>(s & ~c.explained);
  for (int i = 0; i < 12; ++i) {
    if (!Has(extra, i)) continue;
    if (i == 8 && c.triad == TriadKind::Augmented && seventh) labels[count++] = &kSharpFive;
    else if (!ExtensionLabel(i, seventh).empty()) labels[count++] = &ExtensionLabel(i, seventh);
    else labels[count++] = &DegreeLabel(i);
  }
  if (count == 0) return;
  for (int i = 1; i < count; ++i) {  // insertion sort: at most twelve labels
    const std::string* label = labels[i];
    int j = i;
    for (; j > 0 && ExtensionLess(*label, *labels[j - 1]); --j) labels[j] = labels[j - 1];
    labels[j] = label;
  }
  std::string joined;
  for (int i = 0; i < count; ++i) {
    if (i) joined += ',';
    joined += *labels[i];
  }
  if (suffix.back() == ')' && suffix.find('(') != std::string::npos)
    suffix.insert(suffix.size() - 1, "," + joined);
  else
    suffix += "(" + joined + ")";
}

}  // namespace

std::string InversionText(std::vector<int> intervals, int bassInterval) {
  std::sort(intervals.begin(), intervals.end());
  const auto found = std::find(intervals.begin(), intervals.end(), bassInterval);
  if (found == intervals.end()) return "Alternate bass";
  return InversionForPosition(static_cast<int>(found - intervals.begin()));
}

namespace {

std::string InversionForPosition(int position) {
  switch (position) {
    case 0: return "Root position";
    case 1: return "1st inversion";
    case 2: return "2nd inversion";
    case 3: return "3rd inversion";
    default: return std::to_string(position) + "th inversion";
  }
}

}  // namespace

std::optional<ChordResult> AnalyzeChord(const std::set<int>& notes) {
  std::vector<int> list(notes.begin(), notes.end());
  return AnalyzeChord(std::span<const int>(list));
}

std::optional<ChordResult> AnalyzeChord(std::span<const int> notes) {
  if (notes.empty()) return std::nullopt;
  const int lowest = *std::min_element(notes.begin(), notes.end());
  const int bass = PitchClass(lowest);
  std::uint16_t pcMask = 0;
  for (int n : notes) pcMask |= static_cast<std::uint16_t>(1u << PitchClass(n));
  const int pcCount = std::popcount(pcMask);

  ChordResult result;
  if (pcCount == 1) {
    result.symbol = SharpNames()[bass];
    result.name = "Single note";
    result.rootPc = result.bassPc = bass;
    result.inversion = "Root position";
    result.tones.push_back({bass, "R"});
    return result;
  }

  int bestScore = INT_MIN;
  int bestRoot = -1;
  std::string bestSuffix;
  std::string bestName;
  for (int r = 0; r < 12; ++r) {
    if (!Has(pcMask, r)) continue;
    const int index = ExactQualityIndex(RotateToRoot(pcMask, r));
    if (index < 0) continue;
    const ChordQuality& quality = ChordDictionary()[static_cast<size_t>(index)];
    const int score = 100 * static_cast<int>(quality.intervals.size()) + (r == bass ? 24 : 0);
    if (score > bestScore) {
      bestScore = score;
      bestRoot = r;
      bestSuffix = quality.suffix;
      bestName = quality.name;
    }
  }
  if (bestRoot < 0) {
    Candidate best;
    for (int r = 0; r < 12; ++r) {
      if (!Has(pcMask, r)) continue;
      Candidate candidate;
      if (!Evaluate(RotateToRoot(pcMask, r), r == bass, candidate)) continue;
      if (candidate.score > bestScore) {
        bestScore = candidate.score;
        bestRoot = r;
        best = candidate;
      }
    }
    if (bestRoot >= 0) Describe(best, bestSuffix, bestName);
  }

  if (bestRoot < 0) {
    for (int pc = 0; pc < 12; ++pc) {
      if (!Has(pcMask, pc)) continue;
      if (!result.symbol.empty()) result.symbol += ' ';
      result.symbol += SharpNames()[pc];
      result.tones.push_back({pc, DegreeLabel(pc - bass)});
    }
    result.name = "Unclassified pitch set";
    result.rootPc = result.bassPc = bass;
    result.inversion = "No reliable chord match";
    return result;
  }

  const int r = bestRoot;
  const std::vector<std::string>& table = IsBlackKey(r) ? FlatNames() : SharpNames();
  const std::uint16_t intervalMask = RotateToRoot(pcMask, r);
  const int bassInterval = Mod(bass - r, 12);
  result.rootPc = r;
  result.bassPc = bass;
  result.name = std::move(bestName);
  // Every sounding interval is in the list, so the bass is always found.
  result.inversion = InversionForPosition(std::popcount(intervalMask & ((1u << bassInterval) - 1u)));
  result.symbol.reserve(table[r].size() + bestSuffix.size() + 4);
  result.symbol += table[r];
  result.symbol += bestSuffix;
  if (bass != r) {
    result.symbol += '/';
    result.symbol += table[bass];
  }

  const bool relabel = pcCount >= 4;
  const bool sharpNine = Contains(bestSuffix, "#9");
  const bool flatFive = Contains(bestSuffix, "b5");
  const bool sharpFive = Contains(bestSuffix, "#5") || Contains(bestSuffix, "aug");
  const bool sixth = Contains(bestSuffix, "6") && !Contains(bestSuffix, "13");
  result.tones.reserve(static_cast<size_t>(pcCount));
  for (int interval = 0; interval < 12; ++interval) {
    if (!Has(intervalMask, interval)) continue;
    const char* label = DegreeLabel(interval).c_str();
    if (relabel) {
      switch (interval) {
        case 1: label = "b9"; break;
        case 2: label = "9"; break;
        case 5: label = "11"; break;
        case 3: label = sharpNine ? "#9" : "b3"; break;
        case 6: label = flatFive ? "b5" : "#11"; break;
        case 8: label = sharpFive ? "#5" : "b13"; break;
        case 9: label = sixth ? "6" : "13"; break;
        default: break;
      }
    }
    result.tones.push_back({Mod(r + interval, 12), label});
  }

  std::vector<AlternateName> alternates;
  const bool dominantSuffix = !bestSuffix.empty() && bestSuffix[0] == '7';
  if (dominantSuffix && Contains(bestSuffix, "b13")) {
    std::string alternateSuffix = bestSuffix;
    for (size_t at = alternateSuffix.find("b13"); at != std::string::npos; at = alternateSuffix.find("b13", at + 2))
      alternateSuffix.replace(at, 3, "#5");
    alternates.push_back({"suffix", std::move(alternateSuffix), ""});
  }
  if (dominantSuffix && Contains(bestSuffix, "b9") && Contains(bestSuffix, "b13") && r == bass &&
      Has(intervalMask, 1) && Has(intervalMask, 4) && Has(intervalMask, 8) && Has(intervalMask, 10)) {
    const int upper = Mod(r + 1, 12);
    const std::string& upperName = IsBlackKey(upper) ? FlatNames()[upper] : SharpNames()[upper];
    alternates.push_back({"symbol", "", upperName + "m6/" + table[bass]});
  }
  if (!alternates.empty()) result.alternates = std::move(alternates);
  return result;
}

}  // namespace veltrano
