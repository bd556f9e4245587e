// Pitch classes, name tables, letter spelling and staff steps.
#include "engine/note_names.h"

#include <algorithm>

namespace veltrano {

// Indexed by pitch class from C = 0; callers reduce a note to 0 to 11 first.
const std::vector<std::string>& SharpNames() {
  static const std::vector<std::string> names = {"C",  "C#", "D",  "D#", "E",  "F",
                                                 "F#", "G",  "G#", "A",  "A#", "B"};
  return names;
}

const std::vector<std::string>& FlatNames() {
  static const std::vector<std::string> names = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                 "Gb", "G",  "Ab", "A",  "Bb", "B"};
  return names;
}

// An empty name or an unknown letter, lower case included, counts as C, so the result cannot show
// that a name was bad.
int LetterIndex(std::string_view name) {
  if (name.empty()) return 0;
  switch (name[0]) {
    case 'C': return 0;
    case 'D': return 1;
    case 'E': return 2;
    case 'F': return 3;
    case 'G': return 4;
    case 'A': return 5;
    case 'B': return 6;
    default: return 0;
  }
}

// Takes any integer, so callers may add letter offsets freely: 8 is D and -1 is B.
int NaturalPitchClass(int letterIndex) {
  static constexpr int kNatural[7] = {0, 2, 4, 5, 7, 9, 11};
  return kNatural[Mod(letterIndex, 7)];
}

// Starts after the letter and skips other characters; sharps and flats cancel each other.
int AccidentalCount(std::string_view name) {
  if (name.size() < 2) return 0;
  int count = 0;
  for (size_t i = 1; i < name.size(); ++i) {
    if (name[i] == '#') ++count;
    else if (name[i] == 'b') --count;
  }
  return count;
}

int PitchClassOfName(std::string_view name) {
  return Mod(NaturalPitchClass(LetterIndex(name)) + AccidentalCount(name), 12);
}

std::string SpellOnLetter(int letterIndex, int pc) {
  static constexpr char kLetters[7] = {'C', 'D', 'E', 'F', 'G', 'A', 'B'};
  const int letter = Mod(letterIndex, 7);
  // Adding 18 puts the natural at 6, with flats below and sharps above. Letter B with pitch class
  // 0 gives 0 - 11 + 18 = 7, so "B#".
  const int d = Mod(pc - NaturalPitchClass(letter) + 18, 12);
  std::string name(1, kLetters[letter]);
  switch (d) {
    case 4: return name + "bb";
    case 5: return name + "b";
    case 6: return name;
    case 7: return name + "#";
    case 8: return name + "##";
    // Three or more semitones from the letter: gives up the letter and uses the plain sharp name.
    default: return SharpNames()[PitchClass(pc)];
  }
}

std::string NoteName(int note, bool useFlats, bool withOctave, int middleC) {
  std::string name = (useFlats ? FlatNames() : SharpNames())[PitchClass(note)];
  if (withOctave) name += std::to_string(OctaveNumber(note, middleC));
  return name;
}

// `middleC` is the octave number given to note 60 (60 / 12 - 5 = 0). The result stops at 0, so
// with 4 the notes 0 and 12 both get octave 0.
int OctaveNumber(int note, int middleC) { return std::max(FloorDiv(note, 12) - 5 + middleC, 0); }

// Counts seven steps to the octave from note 12 as step 0. Note 61 is step 28 as C# and 29 as Db.
int StaffStep(int note, bool preferFlats) {
  static constexpr int kSharpLetters[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
  static constexpr int kFlatLetters[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
  const int pc = PitchClass(note);
  return (preferFlats ? kFlatLetters : kSharpLetters)[pc] + 7 * FloorDiv(note, 12) - 7;
}

int SpelledStep(int note, std::string_view name) {
  if (!name.empty()) {
    const int letter = LetterIndex(name);
    const int offset = NaturalPitchClass(letter) + AccidentalCount(name);
    const long long base = FloorDiv(note, 12);
    // A sign can carry a note over the octave line, so the letter's octave is searched. B# at note
    // 60 has offset 12 and fits j = 3, step 27, one below the C of the same key; Cb at 59 fits j =
    // 4, step 28.
    for (long long j = base - 2; j <= base; ++j) {  // 64-bit: any int note is safe
      if (note == 12 * (j + 1) + offset) return static_cast<int>(letter + 7 * j);
    }
  }
  // Reached when the name is empty or does not sound as this note; the name then only chooses
  // between flats and sharps.
  return StaffStep(note, name.find('b') != std::string_view::npos);
}

int LedgerLines(int offset) {
  // Every second step adds a line: -2 and -3 need one, -4 two; above the staff 10 and 11 need one,
  // 12 two.
  if (offset < -1) return offset / -2;
  if (offset <= 9) return 0;
  return (offset - 8) / 2;
}

bool NeedsLedger(int offset) { return offset < -1 || offset > 9; }

}  // namespace veltrano
