// Chord-tone degrees and spelling by degree.
#include "engine/chord_degrees.h"

#include "engine/chord_dictionary.h"
#include "engine/note_names.h"

namespace veltrano {

namespace {

// The two degrees shown under another name: #11 of a diminished triad or seventh reads
// as b5, 13 of a diminished seventh as bb7.
bool ShownAsFlatFive(const ChordTone& tone, const ChordResult& chord) {
  return tone.label == "#11" && (chord.qualityFlags & (kDiminishedTriad | kDiminishedSeventh));
}
bool ShownAsDoubleFlatSeven(const ChordTone& tone, const ChordResult& chord) {
  return tone.label == "13" && (chord.qualityFlags & kDiminishedSeventh);
}

}  // namespace

std::string DisplayDegreeLabel(const ChordTone& tone, const ChordResult& chord) {
  if (ShownAsFlatFive(tone, chord)) return "b5";
  if (ShownAsDoubleFlatSeven(tone, chord)) return "bb7";
  return tone.label;
}

int DegreeLetterOffset(const ChordTone& tone, const ChordResult& chord) {
  if (ShownAsFlatFive(tone, chord)) return 4;
  if (ShownAsDoubleFlatSeven(tone, chord)) return 6;
  return tone.step;
}

std::string SpellChordTone(std::string_view rootName, int pc, const ChordResult& chord) {
  if (rootName.empty()) return "";
  for (const ChordTone& tone : chord.tones) {
    if (tone.pc == pc) return SpellOnLetter(LetterIndex(rootName) + DegreeLetterOffset(tone, chord), pc);
  }
  return "";
}

}  // namespace veltrano
