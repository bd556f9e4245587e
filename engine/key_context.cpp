// Key list, signatures, key-aware spelling and accidental words.
#include "engine/key_context.h"

#include <cstdlib>
#include <unordered_map>

#include "engine/call_counts.h"
#include "engine/chord_degrees.h"
#include "engine/chord_dictionary.h"
#include "engine/note_names.h"

namespace veltrano {
namespace {

// Builds seven notes on seven consecutive letters, so that each letter occurs once, and leaves the
// sign to SpellOnLetter. The minor steps are those of the natural minor. For F# major the last
// note has letter index 3 + 6 = 9, taken as 2 (E), and pitch class 6 + 11 = 17, taken as 5, which
// gives "E#" and not "F".
std::vector<std::string> BuildScale(const std::string& tonic, bool minor) {
  static constexpr int kMajorSteps[7] = {0, 2, 4, 5, 7, 9, 11};
  static constexpr int kMinorSteps[7] = {0, 2, 3, 5, 7, 8, 10};
  const int* steps = minor ? kMinorSteps : kMajorSteps;
  std::vector<std::string> scale;
  scale.reserve(7);
  const int letter = LetterIndex(tonic);
  const int pc = PitchClassOfName(tonic);
  for (int i = 0; i < 7; ++i) scale.push_back(SpellOnLetter(letter + i, Mod(pc + steps[i], 12)));
  return scale;
}

// The index holds views of the id strings and pointers to the elements of `keys`, so neither the
// vector nor an id may change once the index is filled.
struct KeyTables {
  std::vector<KeyInfo> keys;
  std::unordered_map<std::string_view, const KeyInfo*> index;
};

// Built on the first call and kept for the rest of the run, which is why the pointers handed out
// by FindKey can be stored.
const KeyTables& Tables() {
  static const KeyTables tables = [] {
    static const char* const kMajorTonics[15] = {"C#", "F#", "B",  "E",  "A",  "D",  "G", "C",
                                                 "F",  "Bb", "Eb", "Ab", "Db", "Gb", "Cb"};
    static const char* const kMinorTonics[15] = {"A#", "D#", "G#", "C#", "F#", "B",  "E", "A",
                                                 "D",  "G",  "C",  "F",  "Bb", "Eb", "Ab"};
    KeyTables t;
    t.keys.reserve(30);
    for (int minor = 0; minor < 2; ++minor) {
      for (int position = 0; position < 15; ++position) {
        KeyInfo key;
        key.tonic = minor ? kMinorTonics[position] : kMajorTonics[position];
        key.id = minor ? key.tonic + "m" : key.tonic;
        key.minor = minor != 0;
        // Both tonic lists run from seven sharps down to seven flats: position 0 gives 7, position
        // 7 (C, A minor) gives 0 and position 14 gives -7. Reordering a list would break the
        // signatures.
        key.accidentals = 7 - position;
        key.scale = BuildScale(key.tonic, key.minor);
        // Minor keys leave this scale empty, which turns off the borrowed-chord step of
        // RootSpellingInKey for them.
        if (!key.minor) key.parallelMinorScale = BuildScale(key.tonic, true);
        t.keys.push_back(std::move(key));
      }
    }
    // Runs after the last push_back, since the index points into the vector. Returning the tables
    // moves the vector without moving its elements, so the pointers and the views stay valid.
    for (const KeyInfo& key : t.keys) t.index.emplace(key.id, &key);
    return t;
  }();
  return tables;
}


// The secondary-dominant / leading-tone spelling step of the root rule; empty when none applies.
// With `target`, the index in the scale of the chord's target (V of it, or its leading tone).
std::string SecondarySpelling(const ChordResult& chord, const KeyInfo& key, int* target = nullptr) {
  const std::uint8_t flags = chord.qualityFlags;
  // A suspended chord or one without a third does not count as a dominant here, even with the
  // family flag set.
  const bool seventh = (flags & kDominantFamily) && !(flags & (kSuspended | kNoThird));
  // A major triad off the scale is V of the degree a fifth below it too, but not as the
  // tonic itself (a major tonic in minor stays I).
  const bool triad = chord.nameWord == ChordWord::Major && Mod(chord.rootPc - PitchClassOfName(key.tonic), 12) != 0;
  const bool dominant = seventh || triad;
  const bool diminished = (flags & (kDiminishedTriad | kDiminishedSeventh)) != 0;
  if (!dominant && !diminished) return "";
  const int r = chord.rootPc;
  // Looks for a scale note that the chord leads to: the root lies a fifth above it for a dominant,
  // a semitone below it for a diminished chord. G#dim in C has root 8; the note A is 9, and 9 + 11
  // = 20, taken as 8, so A is the target.
  for (size_t k = 0; k < key.scale.size(); ++k) {
    const std::string& x = key.scale[k];
    const int h = PitchClassOfName(x);
    // A triad is not V of the tonic, nor in minor of the seventh degree (D major in A minor
    // is IV, from the melodic minor).
    if (r != Mod(h + (dominant ? 7 : 11), 12) || (!seventh && !diminished && (k == 0 || (key.minor && k == 6)))) continue;
    // The target's own triad is stacked from the scale, two and four degrees up, wrapping past the
    // seventh.
    const int third = Mod(PitchClassOfName(key.scale[(k + 2) % 7]) - h, 12);
    const int fifth = Mod(PitchClassOfName(key.scale[(k + 4) % 7]) - h, 12);
    // Only a major or minor triad with a perfect fifth can be a target. In C the triad on B has a
    // fifth of 6, so F#7 finds no target there.
    if ((third != 3 && third != 4) || fifth != 7) continue;
    if (target != nullptr) *target = static_cast<int>(k);
    // The letter follows from the target: four letters up for a dominant, one down for a leading
    // tone. G#dim in C therefore sits on G, the letter below A, and is not written Ab.
    return SpellOnLetter(LetterIndex(x) + (dominant ? 4 : -1), r);
  }
  return "";
}

// Sum of (|distance| - 1) over tones that lie two or more semitones from their letter.
int SpellingStrain(const ChordResult& chord, const std::string& root) {
  int score = 0;
  const int rootLetter = LetterIndex(root);
  for (const ChordTone& tone : chord.tones) {
    const int letter = rootLetter + DegreeLetterOffset(tone, chord);
    int distance = Mod(tone.pc - NaturalPitchClass(letter), 12);
    // Folds the distance into -6 to 5, so that 11 counts as one flat and not as eleven sharps.
    if (distance >= 6) distance -= 12;
    // A single sharp or flat costs nothing; a double one costs 1.
    if (std::abs(distance) >= 2) score += std::abs(distance) - 1;
  }
  return score;
}

}  // namespace

const std::vector<KeyInfo>& KeyList() { return Tables().keys; }

EngineCallCounts& EngineCalls() {
  static EngineCallCounts counts;
  return counts;
}

// An empty id returns before the lookup is counted, so the counter shows just the real searches of
// the index.
const KeyInfo* FindKey(std::string_view id) {
  if (id.empty()) return nullptr;
  CountCall(EngineCalls().keyLookups);
  const auto& index = Tables().index;
  const auto found = index.find(id);
  return found == index.end() ? nullptr : found->second;
}

std::string KeyTonicLabel(const KeyInfo& key, NoteNaming naming) {
  // The tonic in the player's note names (H, Si), its accidentals as signs.
  const std::string named = NamedNote(key.tonic, naming);
  size_t letters = named.size();
  while (letters > 1 && (named[letters - 1] == '#' || named[letters - 1] == 'b')) --letters;
  std::string label = named.substr(0, letters);
  for (size_t i = letters; i < named.size(); ++i) label += named[i] == '#' ? "\u266F" : "\u266D";
  return label;
}

std::vector<KeySignatureMark> KeySignatureMarks(std::string_view id) { return KeySignatureMarks(FindKey(id)); }

// Takes the first |accidentals| entries of the tables, which stand in the order the signs are
// written. The note numbers are those of the natural notes, the sign being carried apart: D major
// has two sharps and gives 77 and 72, an F and a C. The bass entries lie 24 below the treble ones.
std::vector<KeySignatureMark> KeySignatureMarks(const KeyInfo* key) {
  static constexpr int kSharpTreble[7] = {77, 72, 79, 74, 69, 76, 71};
  static constexpr int kSharpBass[7] = {53, 48, 55, 50, 45, 52, 47};
  static constexpr int kFlatTreble[7] = {71, 76, 69, 74, 67, 72, 65};
  static constexpr int kFlatBass[7] = {47, 52, 45, 50, 43, 48, 41};
  std::vector<KeySignatureMark> marks;
  if (key == nullptr || key->accidentals == 0) return marks;
  const bool sharp = key->accidentals > 0;
  const int count = std::abs(key->accidentals);
  for (int i = 0; i < count; ++i) {
    marks.push_back({sharp ? Accidental::Sharp : Accidental::Flat, sharp ? kSharpTreble[i] : kFlatTreble[i],
                     sharp ? kSharpBass[i] : kFlatBass[i]});
  }
  return marks;
}

// Compares pitch classes and returns the scale's own spelling, so pitch class 11 in Gb major gives
// "Cb". `pc` may be any integer; an empty result means that the scale lacks the note or is itself
// empty.
std::string ScaleNoteFor(const std::vector<std::string>& scale, int pc) {
  for (const std::string& note : scale)
    if (PitchClassOfName(note) == Mod(pc, 12)) return note;
  return "";
}

namespace {

// Whether every tone of the chord has its note in the scale.
bool ChordFitsScale(const ChordResult& chord, const std::vector<std::string>& scale) {
  // Without this test a chord with no tones would fit the empty parallel scale of a minor key.
  if (scale.empty()) return false;
  for (const ChordTone& tone : chord.tones)
    if (ScaleNoteFor(scale, tone.pc).empty()) return false;
  return true;
}

// The same for the chord itself, its tensions (9ths, 11ths, 13ths) left out: an added
// tone does not make a chord of the key another key's.
bool CoreFitsScale(const ChordResult& chord, const std::vector<std::string>& scale) {
  if (scale.empty()) return false;
  for (const ChordTone& tone : chord.tones) {
    const std::string l = DisplayDegreeLabel(tone, chord);  // a diminished chord's b5 and bb7 are its own
    const bool tension = l == "b9" || l == "9" || l == "#9" || l == "11" || l == "#11" || l == "b13" || l == "13";
    if (!tension && ScaleNoteFor(scale, tone.pc).empty()) return false;
  }
  return true;
}

}  // namespace

std::string SpellInKey(std::string_view id, int pc) { return SpellInKey(FindKey(id), pc); }

// A note outside the scale follows the side of the signature: pitch class 6 in F major is "Gb",
// pitch class 10 in G major is "A#". C major, A minor and no key at all use sharps.
std::string SpellInKey(const KeyInfo* key, int pc) {
  const int p = Mod(pc, 12);
  if (key == nullptr) return SharpNames()[p];
  std::string note = ScaleNoteFor(key->scale, p);
  if (!note.empty()) return note;
  return key->accidentals < 0 ? FlatNames()[p] : SharpNames()[p];
}

std::string SpellRootInKey(const ChordResult& chord, std::string_view id) { return RootSpellingInKey(chord, id).name; }

RootSpelling RootSpellingInKey(const ChordResult& chord, std::string_view id) {
  return RootSpellingInKey(chord, FindKey(id));
}

RootSpelling RootSpellingInKey(const ChordResult& chord, const KeyInfo* key) {
  CountCall(EngineCalls().rootSpellings);
  const int r = Mod(chord.rootPc, 12);
  if (key != nullptr) {
    std::string inScale = ScaleNoteFor(key->scale, r);
    if (!inScale.empty() && (ChordFitsScale(chord, key->scale) || CoreFitsScale(chord, key->scale))) {
      // In minor, the major triad and the dominant seventh on the seventh degree lead to
      // the relative major: V/III, V7/III.
      const bool majorOrSeventh = chord.nameWord == ChordWord::Major ||
                                  ((chord.qualityFlags & kDominantFamily) && !(chord.qualityFlags & (kSuspended | kNoThird)));
      if (key->minor && majorOrSeventh && Mod(PitchClassOfName(key->tonic) - r, 12) == 2) return {inScale, 2};
      return {inScale};
    }
    int target = -1;
    std::string secondary = SecondarySpelling(chord, *key, &target);
    if (!secondary.empty()) return {secondary, target};
    std::string borrowed = ScaleNoteFor(key->parallelMinorScale, r);
    if (!borrowed.empty() && ChordFitsScale(chord, key->parallelMinorScale)) return {borrowed};
    if (!inScale.empty()) return {inScale};
    const std::string& sharp = SharpNames()[r];
    const std::string& flat = FlatNames()[r];
    if (sharp == flat) return {sharp};
    const int sharpScore = SpellingStrain(chord, sharp);
    const int flatScore = SpellingStrain(chord, flat);
    if (sharpScore != flatScore) return {sharpScore < flatScore ? sharp : flat};
    return {key->accidentals < 0 ? flat : sharp};
  }
  const std::string& symbol = chord.symbol;
  if (!symbol.empty() && symbol[0] >= 'A' && symbol[0] <= 'G') {
    std::string root(1, symbol[0]);
    if (symbol.size() > 1 && (symbol[1] == '#' || symbol[1] == 'b')) root += symbol[1];
    return {root};
  }
  return {IsBlackKey(r) ? FlatNames()[r] : SharpNames()[r]};
}

Accidental AccidentalAgainstKey(std::string_view noteName, const KeyInfo* key) {
  const int a = AccidentalCount(noteName);
  int b = 0;
  if (key != nullptr && key->scale.size() == 7) {
    // The scale has one note for each letter, so the letter's distance from the tonic is its
    // index. For "F" in D major, 3 - 1 = 2 finds F#; the signature has one sharp and the name
    // none, so a natural is needed.
    b = AccidentalCount(key->scale[static_cast<size_t>(Mod(LetterIndex(noteName) - LetterIndex(key->tonic), 7))]);
  }
  if (a == b) return Accidental::None;
  switch (a) {
    case 0: return Accidental::Natural;
    case 1: return Accidental::Sharp;
    case 2: return Accidental::DoubleSharp;
    case -1: return Accidental::Flat;
    case -2: return Accidental::DoubleFlat;
    // More than two signs have no enumerator and give None, the same answer as a note the
    // signature covers.
    default: return Accidental::None;
  }
}

namespace {

// "natural", "sharp", "double-sharp", "flat" or "double-flat"; empty for None.
std::string AccidentalWordOf(Accidental accidental) {
  switch (accidental) {
    case Accidental::Natural: return "natural";
    case Accidental::Sharp: return "sharp";
    case Accidental::DoubleSharp: return "double-sharp";
    case Accidental::Flat: return "flat";
    case Accidental::DoubleFlat: return "double-flat";
    case Accidental::None: break;
  }
  return "";
}

}  // namespace

std::string AccidentalWord(std::string_view noteName, const KeyInfo* key) {
  return AccidentalWordOf(AccidentalAgainstKey(noteName, key));
}

}  // namespace veltrano
