// Degree labels as shown, the letter offset of a chord tone, and spelling a chord tone
// by degree from an already spelled root.
#pragma once

#include <string>
#include <string_view>

#include "engine/chord_analysis.h"

namespace veltrano {

std::string DisplayDegreeLabel(const ChordTone& tone, const ChordResult& chord);
int DegreeLetterOffset(const ChordTone& tone, const ChordResult& chord);
std::string SpellChordTone(std::string_view rootName, int pc, const ChordResult& chord);

}  // namespace veltrano
