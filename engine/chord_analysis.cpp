// Chord analysis: exact dictionary pass, constructive pass, unclassified fallback.
// Works on a 12-bit pitch-class mask; strings are built only for the winning candidate.
#include "engine/chord_analysis.h"

#include <bit>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "engine/call_counts.h"
#include "engine/chord_degrees.h"
#include "engine/chord_dictionary.h"
#include "engine/note_names.h"

namespace veltrano {
namespace {

// Names the chord formed by a set of notes. AnalyzeChord folds the notes to a pitch-class mask,
// takes the bass from the lowest note and answers a lone pitch class at once; otherwise ExactPass
// runs, then ConstructivePass if no root matched, then Unclassified if that fails too. Both passes
// rotate the mask by each sounding pitch class so that bit 0 is the candidate root: C-E-G (bits 0,
// 4, 7) seen from E becomes bits 0, 3, 8. Assemble builds the result from the Winner, and must set
// root and bass before LabelTones and AddAlternates read them.
std::uint16_t RotateToRoot(std::uint16_t pcMask, int root) {
  const unsigned m = pcMask;
  const unsigned rotated = (m >> root) | (m << (12 - root));
  return static_cast<std::uint16_t>(rotated & 0xFFF);
}

bool Has(std::uint16_t mask, int interval) { return (mask >> interval) & 1u; }

std::string InversionForPosition(int position);

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

constexpr std::uint16_t Bits(std::initializer_list<int> list) {
  std::uint16_t m = 0;
  for (int i : list) m = static_cast<std::uint16_t>(m | (1u << i));
  return m;
}

// The base-triad rules of the constructive pass, in order.
TriadKind BaseTriad(std::uint16_t s) {
  // Intervals that turn a major third and minor seventh into a dominant even without a fifth. The
  // fifth is not among them, so a plain 0, 4, 7, 10 falls through to Major with a minor seventh.
  const bool tension = Has(s, 1) || Has(s, 2) || Has(s, 3) || Has(s, 6) || Has(s, 8) || Has(s, 9);
  if (Has(s, 4) && Has(s, 10) && tension && !Has(s, 11)) return TriadKind::DominantShell;
  // The first match wins: with 3, 4 and 7 present the triad is Major and the 3 is left over for a
  // #9 label; with 3, 6 and 7 it is Minor, not Diminished.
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
  // Collects the intervals the suffix already speaks for. What remains in s costs a label in the
  // score and is printed by Describe.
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
  // When both sevenths sound the major one is taken, as in Describe, and the minor one is left to
  // be labelled b7.
  if (major7) {
    explained |= Bits({11});
    // The suffix maj7 says nothing of the raised fifth, so bit 8 goes back among the labels: 0, 4,
    // 8, 11 ends as maj7(#5).
    if (triad == TriadKind::Augmented) explained &= static_cast<std::uint16_t>(~Bits({8}));
  } else if (minor7) {
    explained |= Bits({10});
    if (triad == TriadKind::Augmented) explained &= static_cast<std::uint16_t>(~Bits({8}));
  } else if (Has(s, 9) && (triad == TriadKind::Major || triad == TriadKind::Minor)) {
    // Must agree with the test in Describe that picks the sixth qualities, or the 9 would be named
    // twice or not at all.
    explained |= Bits({9});
  }
  const int labelCount = std::popcount(static_cast<unsigned>(s & ~explained));
  out.triad = triad;
  out.intervals = s;
  out.explained = explained;
  // C-E-G#-B over C has one label from C, 45 - 3 + 118 + 28 = 188. From E it is 0, 4, 7, 8, a
  // major triad with one label and no bass bonus, 45 - 3 + 100 = 142.
  out.score = kLabelRoom - kLabelCost * labelCount + (seventh ? kSeventhBase : kTriadBase) +
              (rootIsBass ? kConstructiveRootInBass : 0) + (triad == TriadKind::DominantShell ? kDominantShellBonus : 0);
  return true;
}

// Suffix, name and flags of the winning candidate: its triad and seventh, a sixth, then
// the extension labels in parentheses.
void Describe(const Candidate& c, std::string& suffix, std::string& name, std::uint8_t& flags, ChordWord& word) {
  const std::uint16_t s = c.intervals;
  const bool seventh = Has(s, 11) || Has(s, 10);
  const SeventhKind kind = Has(s, 11) ? SeventhKind::Major : Has(s, 10) ? SeventhKind::Minor : SeventhKind::None;
  // Pointing is enough because these qualities have static storage. A candidate accepted by
  // Evaluate has a real triad, so the suffix is not empty, which back() below relies on.
  const ConstructiveQuality* quality = &ConstructiveName(c.triad, kind);
  if (!seventh && Has(s, 9) && (c.triad == TriadKind::Major || c.triad == TriadKind::Minor))
    quality = c.triad == TriadKind::Minor ? &kMinorSixth : &kMajorSixth;
  suffix = quality->suffix;
  name = quality->name;
  flags = quality->flags;
  word = quality->word;

  // The array holds addresses, so each text must outlive the loop: this one is static, like the
  // tables behind ExtensionLabel and DegreeLabel.
  static const std::string kSharpFive = "#5";
  const std::string* labels[12];
  int count = 0;
  const std::uint16_t extra = static_cast<std::uint16_t>(s & ~c.explained);
  for (int i = 0; i < 12; ++i) {
    if (!Has(extra, i)) continue;
    // Over an augmented triad with a seventh the 8 is the fifth, not a b13. Intervals without an
    // extension name take the plain degree, such as the 5 over a dominant shell.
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
  // A suffix that already ends in parentheses takes the labels inside them: m(maj7) with a 9
  // becomes m(maj7,9).
  if (suffix.back() == ')' && suffix.find('(') != std::string::npos)
    suffix.insert(suffix.size() - 1, "," + joined);
  else
    suffix += "(" + joined + ")";
}

}  // namespace

const char* AlternateKindText(AlternateKind kind) { return kind == AlternateKind::Symbol ? "symbol" : "suffix"; }

// The position counts the intervals below the bass: 7, 0, 4 sort to 0, 4, 7, so a bass of 7 is at
// 2, the 2nd inversion. Duplicates raise the position, and nothing is folded to an octave, so 14
// does not match a bass of 2.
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

ChordWord InversionWord(int position) {
  switch (position) {
    case -1: return ChordWord::AlternateBass;
    case 0: return ChordWord::RootPosition;
    case 1: return ChordWord::FirstInversion;
    case 2: return ChordWord::SecondInversion;
    case 3: return ChordWord::ThirdInversion;
    default: return ChordWord::None;
  }
}

std::optional<ChordResult> AnalyzeChord(const std::set<int>& notes) {
  std::vector<int> list(notes.begin(), notes.end());
  return AnalyzeChord(std::span<const int>(list));
}

namespace {

// The winner of a pass: its root (-1 for none) and the quality's texts and flags.
struct Winner {
  int root = -1;
  int score = INT_MIN;
  std::string suffix;
  std::string name;
  std::uint8_t flags = 0;
  ChordWord word = ChordWord::None;
};

// [Exact pass] The dictionary quality whose intervals equal the set from some root.
Winner ExactPass(std::uint16_t pcMask, int bass) {
  Winner best;
  for (int r = 0; r < 12; ++r) {
    if (!Has(pcMask, r)) continue;
    const int index = ExactQualityIndex(RotateToRoot(pcMask, r));
    if (index < 0) continue;
    const ChordQuality& quality = ChordDictionary()[static_cast<size_t>(index)];
    // Roots that match in one call cover equally many intervals, so only the bass bonus separates
    // them. C-E-G-A is 6 from C and m7 from A, 400 each; A in the bass lifts Am7 to 424.
    const int score = kExactPerInterval * static_cast<int>(quality.intervals.size()) + (r == bass ? kExactRootInBass : 0);
    // A tie keeps the lower pitch class: with E in the bass both stay at 400 and C wins.
    if (score > best.score) {
      best.score = score;
      best.root = r;
      best.suffix = quality.suffix;
      best.name = quality.name;
      best.flags = quality.flags;
      best.word = quality.word;
    }
  }
  return best;
}

// [Constructive pass] A base triad with its seventh and extension labels, from the root
// that explains the set best.
Winner ConstructivePass(std::uint16_t pcMask, int bass) {
  Winner best;
  Candidate winner;
  for (int r = 0; r < 12; ++r) {
    if (!Has(pcMask, r)) continue;
    Candidate candidate;
    if (!Evaluate(RotateToRoot(pcMask, r), r == bass, candidate)) continue;
    if (candidate.score > best.score) {
      best.score = candidate.score;
      best.root = r;
      winner = candidate;
    }
  }
  if (best.root >= 0) Describe(winner, best.suffix, best.name, best.flags, best.word);
  return best;
}

// [Single note] and [Unclassified]: the notes by name from the bass, no root but the bass.
ChordResult SingleNote(int bass) {
  ChordResult result;
  result.kind = ChordKind::SingleNote;
  result.symbol = SharpNames()[static_cast<size_t>(bass)];
  result.name = "Single note";
  result.nameWord = ChordWord::SingleNote;
  result.rootPc = result.bassPc = bass;
  result.inversion = "Root position";
  result.inversionWord = ChordWord::RootPosition;
  result.tones.push_back({bass, "R", 0});
  return result;
}

// The notes run in pitch-class order from C whatever the bass is, while their degrees are counted
// from the bass. No inversion word is set, so the text stands alone.
ChordResult Unclassified(std::uint16_t pcMask, int bass) {
  ChordResult result;
  result.kind = ChordKind::Unclassified;
  for (int pc = 0; pc < 12; ++pc) {
    if (!Has(pcMask, pc)) continue;
    if (!result.symbol.empty()) result.symbol += ' ';
    result.symbol += SharpNames()[static_cast<size_t>(pc)];
    result.tones.push_back({pc, DegreeLabel(pc - bass), DegreeStep(pc - bass)});
  }
  result.name = "Unclassified pitch set";
  result.nameWord = ChordWord::Unclassified;
  result.rootPc = result.bassPc = bass;
  result.inversion = "No reliable chord match";
  return result;
}

// What the tone labels and the numeral need of the winner's suffix, read once where the
// suffix is made: its head word and the alterations it names.
struct SuffixFacts {
  SuffixHead head = SuffixHead::Plain;
  std::uint8_t headLength = 0;
  bool sharpNine = false, flatFive = false, sharpFive = false, sixth = false;
};

SuffixFacts ReadSuffix(const std::string& suffix) {
  SuffixFacts facts;
  const SuffixHeadRead head = ReadSuffixHead(suffix);
  facts.head = head.head;
  facts.headLength = head.length;
  facts.sharpNine = Contains(suffix, "#9");
  facts.flatFive = Contains(suffix, "b5");
  facts.sharpFive = Contains(suffix, "#5") || Contains(suffix, "aug");
  facts.sixth = Contains(suffix, "6") && !Contains(suffix, "13");
  return facts;
}

// The tones' degree labels; with four or more notes the upper intervals read as
// extensions (b9, 9, 11, #11, b13, 13) unless the suffix names them otherwise.
void LabelTones(ChordResult& result, std::uint16_t intervalMask, int pcCount, const SuffixFacts& facts) {
  // With three notes or fewer the plain degrees stay, so interval 5 reads 4 in sus4 but 11 in
  // 7sus4.
  const bool relabel = pcCount >= 4;
  result.tones.reserve(static_cast<size_t>(pcCount));
  for (int interval = 0; interval < 12; ++interval) {
    if (!Has(intervalMask, interval)) continue;
    const char* label = DegreeLabel(interval).c_str();
    int step = DegreeStep(interval);
    if (relabel) {
      switch (interval) {
        case 1: label = "b9"; break;
        case 2: label = "9"; break;
        case 5: label = "11"; break;
        // Label and step change together because the step picks the letter: in C7(#9) the 3 is a
        // raised second, step 1, D#; in Cm7 it is a third, step 2, Eb. Cases that set no step keep
        // their letter, as 2 and 9 share one.
        case 3: label = facts.sharpNine ? "#9" : "b3"; step = facts.sharpNine ? 1 : 2; break;
        case 6: label = facts.flatFive ? "b5" : "#11"; step = facts.flatFive ? 4 : 3; break;
        case 8: label = facts.sharpFive ? "#5" : "b13"; step = facts.sharpFive ? 4 : 5; break;
        // The top note of dim7 leaves here as 13; DisplayDegreeLabel turns it into bb7 by the
        // quality flag.
        case 9: label = facts.sixth ? "6" : "13"; break;
        default: break;
      }
    }
    result.tones.push_back({Mod(result.rootPc + interval, 12), label, step});
  }
}

// Other names of an altered dominant: b13 read as #5, and b9-b13 over the root as the
// minor sixth chord a semitone up over the bass.
void AddAlternates(ChordResult& result, std::uint16_t intervalMask, const std::string& suffix,
                   const std::vector<std::string>& table) {
  const int r = result.rootPc, bass = result.bassPc;
  std::vector<AlternateName> alternates;
  const bool dominantSuffix = !suffix.empty() && suffix[0] == '7';
  if (dominantSuffix && Contains(suffix, "b13")) {
    std::string alternateSuffix = suffix;
    // The search resumes two characters on, past the new #5: 7(b9,b13) becomes 7(b9,#5).
    for (size_t at = alternateSuffix.find("b13"); at != std::string::npos; at = alternateSuffix.find("b13", at + 2))
      alternateSuffix.replace(at, 3, "#5");
    alternates.push_back({AlternateKind::Suffix, std::move(alternateSuffix), ""});
  }
  // These intervals are a minor sixth chord one semitone up: over C, 1, 4, 8 and 10 are Db, E, Ab
  // and Bb, hence Dbm6/C. The root must be the bass, since it ends up under the slash.
  if (dominantSuffix && Contains(suffix, "b9") && Contains(suffix, "b13") && r == bass && Has(intervalMask, 1) &&
      Has(intervalMask, 4) && Has(intervalMask, 8) && Has(intervalMask, 10)) {
    const int upper = Mod(r + 1, 12);
    const std::string& upperName = IsBlackKey(upper) ? FlatNames()[static_cast<size_t>(upper)] : SharpNames()[static_cast<size_t>(upper)];
    alternates.push_back({AlternateKind::Symbol, "", upperName + "m6/" + table[static_cast<size_t>(bass)], upperName, "m6",
                          table[static_cast<size_t>(bass)]});
  }
  if (!alternates.empty()) result.alternates = std::move(alternates);
}

// [Assembly] The named chord of the winner: symbol, inversion, tones, other names.
ChordResult Assemble(Winner winner, std::uint16_t pcMask, int bass, int pcCount) {
  ChordResult result;
  const int r = winner.root;
  const std::vector<std::string>& table = IsBlackKey(r) ? FlatNames() : SharpNames();
  const std::uint16_t intervalMask = RotateToRoot(pcMask, r);
  // The set bits below this interval give the inversion: C-E-G over G has 7 here, bits 0 and 4 lie
  // below, and the count of 2 means 2nd inversion.
  const int bassInterval = Mod(bass - r, 12);
  result.kind = ChordKind::Named;
  result.qualityFlags = winner.flags;
  result.rootPc = r;
  result.bassPc = bass;
  result.name = std::move(winner.name);
  result.nameWord = winner.word;
  // Copied, not moved like the name, because the symbol and AddAlternates still read
  // winner.suffix.
  result.suffix = winner.suffix;
  const SuffixFacts facts = ReadSuffix(result.suffix);
  result.suffixHead = facts.head;
  result.suffixHeadLength = facts.headLength;
  // Every sounding interval is in the list, so the bass is always found.
  const int position = std::popcount(intervalMask & ((1u << bassInterval) - 1u));
  result.inversion = InversionForPosition(position);
  result.inversionWord = InversionWord(position);
  result.symbol.reserve(table[static_cast<size_t>(r)].size() + winner.suffix.size() + 4);
  result.symbol += table[static_cast<size_t>(r)];
  result.symbol += winner.suffix;
  if (bass != r) {
    result.symbol += '/';
    result.symbol += table[static_cast<size_t>(bass)];
  }
  LabelTones(result, intervalMask, pcCount, facts);
  AddAlternates(result, intervalMask, winner.suffix, table);
  return result;
}

}  // namespace

namespace {

// [Mask] The pitch classes of a non-empty note list, their count and the bass's.
struct PitchClasses {
  int bass = 0;
  std::uint16_t mask = 0;
  int count = 0;
};

PitchClasses MaskOf(std::span<const int> notes) {
  PitchClasses pcs;
  pcs.bass = PitchClass(*std::min_element(notes.begin(), notes.end()));
  for (int n : notes) pcs.mask |= static_cast<std::uint16_t>(1u << PitchClass(n));
  pcs.count = std::popcount(pcs.mask);
  return pcs;
}

}  // namespace

std::optional<ChordResult> AnalyzeChord(std::span<const int> notes) {
  if (notes.empty()) return std::nullopt;
  CountCall(EngineCalls().analyses);
  const auto [bass, pcMask, pcCount] = MaskOf(notes);
  if (pcCount == 1) return SingleNote(bass);
  Winner winner = ExactPass(pcMask, bass);
  if (winner.root < 0) winner = ConstructivePass(pcMask, bass);
  if (winner.root < 0) return Unclassified(pcMask, bass);
  return Assemble(std::move(winner), pcMask, bass, pcCount);
}


// [Musician's reading]
namespace {

// Two notes other than a fifth: the interval from the lower, its upper note spelled on its
// letter ("C-Eb", "C-F#").
ChordResult Interval(std::uint16_t pcMask, int bass) {
  static const char* const kNames[12] = {"", "Minor second", "Major second", "Minor third", "Major third", "Perfect fourth",
                                         "Tritone", "", "Minor sixth", "Major sixth", "Minor seventh", "Major seventh"};
  static const ChordWord kWords[12] = {ChordWord::None, ChordWord::MinorSecond, ChordWord::MajorSecond, ChordWord::MinorThird,
                                       ChordWord::MajorThird, ChordWord::PerfectFourth, ChordWord::Tritone, ChordWord::None,
                                       ChordWord::MinorSixth, ChordWord::MajorSixth, ChordWord::MinorSeventh, ChordWord::MajorSeventh};
  static const int kSteps[12] = {0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};
  const int upper = [&] {
    for (int pc = 0; pc < 12; ++pc)
      if (pc != bass && Has(pcMask, pc)) return pc;
    return bass;
  }();
  const int interval = Mod(upper - bass, 12);
  ChordResult result;
  result.kind = ChordKind::Interval;
  result.rootPc = result.bassPc = bass;
  result.name = kNames[interval];
  result.nameWord = kWords[interval];
  result.tones.push_back({bass, "R", 0});
  result.tones.push_back({upper, DegreeLabel(interval), kSteps[interval]});
  // A black key reads flat unless its upper note would then be a white key by another
  // letter or need a double flat (Db-Fb is C#-E).
  std::string root = (IsBlackKey(bass) ? FlatNames() : SharpNames())[static_cast<size_t>(bass)];
  std::string top = SpellChordTone(root, upper, result);
  if (IsBlackKey(bass) && (top.size() > 2 || top == "Fb" || top == "Cb")) {
    root = SharpNames()[static_cast<size_t>(bass)];
    top = SpellChordTone(root, upper, result);
  }
  result.symbol = root + "\u2013" + top;
  return result;
}

// A triad or seventh chord of the notes above the bass (which are all but the bass's pitch
// class), when the bass is a tension of the reading from `root`: the slash chord, or none.
Winner SlashChord(std::span<const int> notes, std::uint16_t pcMask, int bass, int root) {
  Winner none;
  const int interval = Mod(bass - root, 12);
  const std::uint16_t rooted = RotateToRoot(pcMask, root);
  const bool tension = interval == 1 || interval == 2 || interval == 5 || ((interval == 6 || interval == 8) && Has(rooted, 7)) ||
                       (interval == 9 && (Has(rooted, 10) || Has(rooted, 11)));
  if (!tension) return none;
  const int lowest = *std::min_element(notes.begin(), notes.end());
  std::uint16_t upper = 0;
  for (int n : notes)
    if (n != lowest) upper |= static_cast<std::uint16_t>(1u << PitchClass(n));
  if (Has(upper, bass) || std::popcount(upper) < 3 || std::popcount(upper) > 4) return none;
  for (int r = 0; r < 12; ++r) {
    if (!Has(upper, r)) continue;
    const int index = ExactQualityIndex(RotateToRoot(upper, r));
    if (index < 0) continue;
    const ChordQuality& quality = ChordDictionary()[static_cast<size_t>(index)];
    static const char* const kPlain[] = {"maj", "m", "dim", "aug", "7", "maj7", "m7", "m7b5", "dim7", "m(maj7)"};
    if (std::find_if(std::begin(kPlain), std::end(kPlain), [&](const char* s) { return quality.suffix == s; }) == std::end(kPlain))
      continue;
    Winner w;
    w.root = r;
    w.score = static_cast<int>(quality.intervals.size());
    w.suffix = quality.suffix;
    w.name = quality.name;
    w.flags = quality.flags;
    w.word = quality.word;
    return w;
  }
  return none;
}

// A dictionary quality that fits the set from `root` with only its perfect fifth left out
// (not the qualities that are a fifth and little else: no-third chords, the power chord;
// nor a triad with an added tone, which without its fifth is a cluster).
Winner FifthLeftOut(std::uint16_t pcMask, int root) {
  Winner found;
  const std::uint16_t s = RotateToRoot(pcMask, root);
  if (!Has(s, 0) || Has(s, 7)) return found;
  const int index = ExactQualityIndex(static_cast<std::uint16_t>(s | (1u << 7)));
  if (index < 0) return found;
  const ChordQuality& quality = ChordDictionary()[static_cast<size_t>(index)];
  if ((quality.flags & kNoThird) != 0 || quality.intervals.size() < 4 || Contains(quality.suffix, "add")) return found;
  found.root = root;
  found.score = static_cast<int>(quality.intervals.size());
  // A shell leaves out what it likes: "(no9)" is not written for it.
  found.suffix = quality.suffix;
  found.name = quality.name;
  if (found.suffix.ends_with("(no9)")) {
    found.suffix.resize(found.suffix.size() - 5);
    if (const ChordQuality* whole = QualityBySuffix(found.suffix)) found.name = whole->name;
  }
  found.flags = quality.flags;
  found.word = quality.word;
  return found;
}

// The suffix with its extensions as one number (see NameChord).
std::string OneNumber(const std::string& suffix, ChordStyle style) {
  const bool chart = style != ChordStyle::Standard;
  // An 11th or 13th chord leaves out its 9th as it likes: no chart writes "(no9)". In
  // Standard the dominant 13th keeps it, as the engine's reference rows name it, and C D G
  // stays add9(no3).
  if (suffix == "m11(no9)" || suffix == "11(no9)" || suffix == "m13(no9)" || (chart && suffix == "13(no9)"))
    return suffix.substr(0, suffix.size() - 5);
  if (chart && suffix == "add9(no3)") return "sus2";
  const size_t open = suffix.find('(');
  if (open == std::string::npos || suffix.back() != ')') return suffix;
  std::string base = suffix.substr(0, open);
  std::vector<std::string> labels;
  for (size_t at = open + 1; at < suffix.size() - 1;) {
    const size_t comma = std::min(suffix.find(',', at), suffix.size() - 1);
    labels.push_back(suffix.substr(at, comma - at));
    at = comma + 1;
  }
  const auto has = [&](const char* label) { return std::find(labels.begin(), labels.end(), label) != labels.end(); };
  // A list no chart prints: natural extensions in parentheses after a seventh, or a fifth.
  const size_t seven = base.find('7');
  const bool seventh = seven != std::string::npos && base != "m7b5";
  const bool natural = has("9") || has("11") || has("13");
  if (!has("5") && !(seventh && natural) && !(chart && (base == "6" || base == "m6") && has("9"))) return suffix;
  labels.erase(std::remove(labels.begin(), labels.end(), "5"), labels.end());
  if (seventh && natural) {
    const char* top = has("13") ? "13" : has("11") ? "11" : "9";
    base.replace(seven, 1, top);
    labels.erase(std::remove_if(labels.begin(), labels.end(), [](const std::string& l) { return l == "9" || l == "11" || l == "13"; }),
                 labels.end());
  } else if ((base == "6" || base == "m6") && has("9")) {
    base += "/9";
    labels.erase(std::remove(labels.begin(), labels.end(), "9"), labels.end());
  }
  if (labels.empty()) return base;
  std::string joined;
  for (const std::string& label : labels) joined += (joined.empty() ? "" : ",") + label;
  return base + "(" + joined + ")";
}

// With no key: a black-key root whose flat name needs a double accidental on a chord tone
// is spelled with its sharp name.
void CleanSpelling(ChordResult& result, bool slash) {
  const int r = result.rootPc;
  if (!IsBlackKey(r)) return;
  const std::string& flat = FlatNames()[static_cast<size_t>(r)];
  if (result.symbol.rfind(flat, 0) != 0) return;
  const auto strained = [&](const std::string& root) {
    for (const ChordTone& tone : result.tones) {
      if (slash && tone.pc == result.bassPc) continue;  // a bass of its own is spelled as itself
      const std::string name = SpellChordTone(root, tone.pc, result);
      if (name.find("bb") != std::string::npos || name.find("##") != std::string::npos) return true;
      if (name == "Fb" || name == "Cb" || name == "E#" || name == "B#") return true;  // a white key by another name
    }
    return false;
  };
  const std::string& sharp = SharpNames()[static_cast<size_t>(r)];
  if (!strained(flat) || strained(sharp)) return;
  result.symbol = sharp + result.suffix;
  if (result.bassPc != r)
    result.symbol += "/" + (slash ? SharpNames()[static_cast<size_t>(result.bassPc)] : SpellChordTone(sharp, result.bassPc, result));
}

}  // namespace

std::optional<ChordResult> NameChord(std::span<const int> notes, ChordStyle style) {
  if (notes.empty()) return std::nullopt;
  CountCall(EngineCalls().analyses);
  const auto [bass, pcMask, pcCount] = MaskOf(notes);
  if (pcCount == 1) return SingleNote(bass);
  if (pcCount == 2 && !Has(RotateToRoot(pcMask, bass), 7)) return Interval(pcMask, bass);
  Winner winner = ExactPass(pcMask, bass);
  bool constructive = false;
  if (winner.root < 0) {
    winner = ConstructivePass(pcMask, bass);
    constructive = winner.root >= 0;
  }
  // The fifth left out: on the bass over a reading from another root that is built up,
  // has no third, is suspended or adds a tone; from any root where nothing else names the set.
  const bool weak = winner.root >= 0 && winner.root != bass &&
                    (constructive || (winner.flags & (kNoThird | kSuspended)) != 0 || Contains(winner.suffix, "add"));
  if (winner.root < 0 || weak) {
    Winner shell = FifthLeftOut(pcMask, bass);
    // From another root only a plain seventh or sixth chord, its major seventh not in the
    // bass: an inverted shell (E B C is Cmaj7/E), not a cluster read as a far chord.
    static const char* const kShells[] = {"7", "maj7", "m7", "6", "m6", "m7b5", "dim7"};
    for (int r = 0; r < 12 && shell.root < 0 && winner.root < 0; ++r) {
      if (r == bass || !Has(pcMask, r) || Mod(bass - r, 12) == 11) continue;
      Winner other = FifthLeftOut(pcMask, r);
      if (other.root >= 0 && std::any_of(std::begin(kShells), std::end(kShells), [&](const char* s) { return other.suffix == s; }))
        shell = std::move(other);
    }
    if (shell.root >= 0) winner = std::move(shell);
  }
  if (winner.root < 0) return Unclassified(pcMask, bass);
  bool slash = false;
  if (winner.root != bass) {
    Winner upper = SlashChord(notes, pcMask, bass, winner.root);
    if (upper.root >= 0) {
      winner = std::move(upper);
      slash = true;
    }
  }
  const std::string written = OneNumber(winner.suffix, style);
  if (written != winner.suffix) {
    // The name follows the number: G13 is a Dominant 13th, not a Dominant 7th.
    if (const ChordQuality* quality = QualityBySuffix(written.substr(0, written.find('(')))) winner.name = quality->name;
    winner.suffix = written;
  }
  ChordResult result = Assemble(std::move(winner), pcMask, bass, pcCount);
  if (slash) result.inversionWord = ChordWord::OverBass;
  CleanSpelling(result, slash);
  if (slash) {
    const std::string& symbol = result.symbol;
    result.inversion = "over " + symbol.substr(symbol.rfind('/') + 1);
    result.inversionWord = ChordWord::OverBass;
  }
  return result;
}

std::optional<ChordResult> NameChord(const std::set<int>& notes, ChordStyle style) {
  std::vector<int> list(notes.begin(), notes.end());
  return NameChord(std::span<const int>(list), style);
}

}  // namespace veltrano

namespace veltrano {

int NamedChordRoot(std::span<const int> notes) {
  const std::optional<ChordResult> chord = AnalyzeChord(notes);
  return chord && chord->kind == ChordKind::Named ? chord->rootPc : -1;
}

}  // namespace veltrano
