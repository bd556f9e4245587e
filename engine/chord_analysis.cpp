// Chord analysis: exact dictionary pass, constructive pass, unclassified fallback.
// Works on a 12-bit pitch-class mask; strings are built only for the winning candidate.
#include "engine/chord_analysis.h"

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

std::vector<int> MaskIntervals(std::uint16_t mask) {
  std::vector<int> intervals;
  for (int i = 0; i < 12; ++i)
    if (Has(mask, i)) intervals.push_back(i);
  return intervals;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

struct Triad {
  const char* suffix;
  const char* name;
  std::uint16_t mask;
};

// The base-triad rules of the constructive pass, in order; nullptr suffix = no triad.
Triad BaseTriad(std::uint16_t s) {
  const bool tension = Has(s, 1) || Has(s, 2) || Has(s, 3) || Has(s, 6) || Has(s, 8) || Has(s, 9);
  auto bits = [](std::initializer_list<int> list) {
    std::uint16_t m = 0;
    for (int i : list) m |= static_cast<std::uint16_t>(1u << i);
    return m;
  };
  if (Has(s, 4) && Has(s, 10) && tension && !Has(s, 11)) return {"7", "Dominant 7th", bits({0, 4, 10})};
  if (Has(s, 4) && Has(s, 7)) return {"maj", "Major", bits({0, 4, 7})};
  if (Has(s, 3) && Has(s, 7)) return {"m", "Minor", bits({0, 3, 7})};
  if (Has(s, 3) && Has(s, 6)) return {"dim", "Diminished", bits({0, 3, 6})};
  if (Has(s, 4) && Has(s, 8)) return {"aug", "Augmented", bits({0, 4, 8})};
  if (Has(s, 5) && Has(s, 7)) return {"sus4", "Suspended 4th", bits({0, 5, 7})};
  if (Has(s, 2) && Has(s, 7)) return {"sus2", "Suspended 2nd", bits({0, 2, 7})};
  return {nullptr, nullptr, 0};
}

struct Constructed {
  std::string suffix;
  std::string name;
  int score = 0;
};

// Runs steps 4.3 to 4.9 for one root; returns false when the root yields no triad.
bool Construct(std::uint16_t s, bool rootIsBass, int bestScore, Constructed& out) {
  const Triad triad = BaseTriad(s);
  if (triad.suffix == nullptr) return false;
  const std::string y = triad.suffix;
  std::uint16_t explained = triad.mask;
  std::string suffix = y;
  std::string name = triad.name;
  const bool major7 = Has(s, 11);
  const bool minor7 = Has(s, 10);
  const bool seventh = major7 || minor7;
  auto add = [&](int i) { explained |= static_cast<std::uint16_t>(1u << i); };
  auto remove = [&](int i) { explained &= static_cast<std::uint16_t>(~(1u << i)); };
  if (major7) {
    add(11);
    if (y == "m") suffix = "m(maj7)", name = "Minor Major 7th";
    else if (y == "maj") suffix = "maj7", name = "Major 7th";
    else if (y == "sus2") suffix = "maj7sus2", name = "Major 7 Sus 2";
    else if (y == "sus4") suffix = "maj7sus4", name = "Major 7 Sus 4";
    else if (y == "aug") suffix = "maj7", name = "Major 7 Sharp 5", remove(8);
    else if (y == "dim") suffix = "dim(maj7)", name = "Diminished Major 7th";
  } else if (minor7) {
    add(10);
    if (y == "7") suffix = "7", name = "Dominant 7th";
    else if (y == "m") suffix = "m7", name = "Minor 7th";
    else if (y == "maj") suffix = "7", name = "Dominant 7th";
    else if (y == "sus2") suffix = "7sus2", name = "Dominant 7 Sus 2";
    else if (y == "sus4") suffix = "7sus4", name = "Dominant 7 Sus 4";
    else if (y == "aug") suffix = "7", name = "Dominant 7 Sharp 5", remove(8);
    else if (y == "dim") suffix = "m7b5", name = "Half-diminished 7th";
  } else if (Has(s, 9) && (y == "maj" || y == "m")) {
    suffix += "6";
    add(9);
    name = y == "m" ? "Minor 6th" : "Major 6th";
  }
  const std::uint16_t extra = static_cast<std::uint16_t>(s & ~explained);
  const int labelCount = __builtin_popcount(extra);
  const int score = 15 * 3 - 3 * labelCount + (seventh ? 118 : 100) + (rootIsBass ? 28 : 0) + (y == "7" ? 24 : 0);
  out.score = score;
  if (score <= bestScore) return true;  // cannot win: skip building its text

  std::vector<std::string> labels;
  for (int i = 0; i < 12; ++i) {
    if (!Has(extra, i)) continue;
    if (i == 8 && y == "aug" && seventh) labels.push_back("#5");
    else if (!ExtensionLabel(i, seventh).empty()) labels.push_back(ExtensionLabel(i, seventh));
    else labels.push_back(DegreeLabel(i));
  }
  std::sort(labels.begin(), labels.end(),
            [](const std::string& a, const std::string& b) { return ExtensionLess(a, b); });
  if (!labels.empty()) {
    std::string joined;
    for (size_t i = 0; i < labels.size(); ++i) {
      if (i) joined += ',';
      joined += labels[i];
    }
    if (!suffix.empty() && suffix.back() == ')' && suffix.find('(') != std::string::npos)
      suffix.insert(suffix.size() - 1, "," + joined);
    else
      suffix += "(" + joined + ")";
  }
  out.suffix = std::move(suffix);
  out.name = std::move(name);
  return true;
}

}  // namespace

std::string InversionText(std::vector<int> intervals, int bassInterval) {
  std::sort(intervals.begin(), intervals.end());
  const auto found = std::find(intervals.begin(), intervals.end(), bassInterval);
  if (found == intervals.end()) return "Alternate bass";
  const long position = found - intervals.begin();
  switch (position) {
    case 0: return "Root position";
    case 1: return "1st inversion";
    case 2: return "2nd inversion";
    case 3: return "3rd inversion";
    default: return std::to_string(position) + "th inversion";
  }
}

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
  const int pcCount = __builtin_popcount(pcMask);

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
    for (int r = 0; r < 12; ++r) {
      if (!Has(pcMask, r)) continue;
      Constructed candidate;
      if (!Construct(RotateToRoot(pcMask, r), r == bass, bestScore, candidate)) continue;
      if (candidate.score > bestScore) {
        bestScore = candidate.score;
        bestRoot = r;
        bestSuffix = std::move(candidate.suffix);
        bestName = std::move(candidate.name);
      }
    }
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
  const std::vector<int> intervals = MaskIntervals(intervalMask);
  result.rootPc = r;
  result.bassPc = bass;
  result.name = std::move(bestName);
  result.inversion = InversionText(intervals, Mod(bass - r, 12));
  result.symbol = table[r] + bestSuffix;
  if (bass != r) result.symbol += "/" + table[bass];

  const bool relabel = pcCount >= 4;
  result.tones.reserve(intervals.size());
  for (int interval : intervals) {
    std::string label = DegreeLabel(interval);
    if (relabel) {
      switch (interval) {
        case 1: label = "b9"; break;
        case 2: label = "9"; break;
        case 5: label = "11"; break;
        case 3: label = Contains(bestSuffix, "#9") ? "#9" : "b3"; break;
        case 6: label = Contains(bestSuffix, "b5") ? "b5" : "#11"; break;
        case 8: label = (Contains(bestSuffix, "#5") || Contains(bestSuffix, "aug")) ? "#5" : "b13"; break;
        case 9: label = (Contains(bestSuffix, "6") && !Contains(bestSuffix, "13")) ? "6" : "13"; break;
        default: break;
      }
    }
    result.tones.push_back({Mod(r + interval, 12), std::move(label)});
  }

  std::vector<AlternateName> alternates;
  const bool dominantSuffix = !bestSuffix.empty() && bestSuffix[0] == '7';
  if (dominantSuffix && Contains(bestSuffix, "b13")) {
    std::string sharpFive = bestSuffix;
    for (size_t at = sharpFive.find("b13"); at != std::string::npos; at = sharpFive.find("b13", at + 2))
      sharpFive.replace(at, 3, "#5");
    alternates.push_back({"suffix", std::move(sharpFive), ""});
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
