// The chord texts the user sees: key-aware symbol, other names, the spelled name of
// every sounding pitch class, and the quality suffix inside an engine symbol.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/chord_analysis.h"

namespace veltrano {

std::string DisplaySymbol(const ChordResult& chord, std::string_view keyId);
std::vector<std::string> DisplayAlternates(const ChordResult& chord, std::string_view keyId);
std::string SpellChordNote(int pc, std::string_view keyId, const ChordResult& chord);
std::string SymbolSuffix(std::string_view symbol);
// False for a single note and an unclassified set: they have no chord name to show.
bool IsNamedChord(const ChordResult& chord);

}  // namespace veltrano
