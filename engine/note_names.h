// Pitch classes, the two fixed name tables, letter spelling and staff positions.
// Pure functions over note numbers; every other engine file spells notes through here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veltrano {

// Non-negative remainders, so negative intermediate values wrap correctly.
inline int Mod(int value, int modulus) {
  const int r = value % modulus;
  return r < 0 ? r + modulus : r;
}
inline int PitchClass(int note) { return Mod(note, 12); }
inline int FloorDiv(int value, int divisor) {
  const int q = value / divisor;
  return (value % divisor != 0 && ((value < 0) != (divisor < 0))) ? q - 1 : q;
}
inline bool IsBlackKey(int pc) {
  const int p = PitchClass(pc);
  return p == 1 || p == 3 || p == 6 || p == 8 || p == 10;
}

const std::vector<std::string>& SharpNames();
const std::vector<std::string>& FlatNames();

int LetterIndex(std::string_view name);
int NaturalPitchClass(int letterIndex);
int AccidentalCount(std::string_view name);
int PitchClassOfName(std::string_view name);
std::string SpellOnLetter(int letterIndex, int pc);
// With the octave, middle C (60) is in octave `middleC` (3, as the program counts, or 4,
// as many players and DAWs do); octaves below 0 are written 0.
std::string NoteName(int note, bool useFlats, bool withOctave, int middleC = 3);
// The octave number NoteName writes for `note`.
int OctaveNumber(int note, int middleC = 3);
int StaffStep(int note, bool preferFlats);
int SpelledStep(int note, std::string_view name);
int LedgerLines(int offset);
bool NeedsLedger(int offset);

}  // namespace veltrano
