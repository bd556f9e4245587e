// Chord-tone degrees and spelling by degree.
#include "engine/chord_degrees.h"

#include "engine/chord_dictionary.h"
#include "engine/note_names.h"

namespace veltrano {

std::string DisplayDegreeLabel(const ChordTone& tone, const ChordResult& chord) {
  if (tone.label == "#11" && (chord.qualityFlags & kDiminishedTriad)) return "b5";
  if (tone.label == "13" && (chord.qualityFlags & kDiminishedSeventh)) return "bb7";
  return tone.label;
}

int DegreeLetterOffset(const ChordTone& tone, const ChordResult& chord) {
  const std::string label = DisplayDegreeLabel(tone, chord);
  size_t i = 0;
  while (i < label.size() && (label[i] == '#' || label[i] == 'b')) ++i;
  int number = 0;
  bool digits = false;
  for (; i < label.size() && label[i] >= '0' && label[i] <= '9'; ++i) {
    digits = true;
    number = number * 10 + (label[i] - '0');
    if (number > 1000) break;  // labels are short; keep the value bounded
  }
  if (!digits || number == 0) return 0;
  return (number - 1) % 7;
}

std::string SpellChordTone(std::string_view rootName, int pc, const ChordResult& chord) {
  if (rootName.empty()) return "";
  for (const ChordTone& tone : chord.tones) {
    if (tone.pc == pc) return SpellOnLetter(LetterIndex(rootName) + DegreeLetterOffset(tone, chord), pc);
  }
  return "";
}

}  // namespace veltrano
