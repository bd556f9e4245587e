// The chord texts the user sees: key-aware symbol, other names and the spelled name of
// every sounding pitch class. Each takes the key (null: none) and the root as spelled in
// it (RootSpellingInKey), worked out once by the caller; the forms with a key id are for
// callers that name one chord once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/chord_analysis.h"
#include "engine/key_context.h"
#include "engine/name_style.h"

namespace veltrano {

// In a player's style (Standard and English note names by default).
std::string DisplaySymbol(const ChordResult& chord, const KeyInfo* key, std::string_view root, const NameStyle& style = {});
std::vector<std::string> DisplayAlternates(const ChordResult& chord, const KeyInfo* key, std::string_view root,
                                           const NameStyle& style = {});
std::string SpellChordNote(int pc, const KeyInfo* key, const ChordResult& chord, std::string_view root);

std::string DisplaySymbol(const ChordResult& chord, std::string_view keyId, const NameStyle& style = {});
std::vector<std::string> DisplayAlternates(const ChordResult& chord, std::string_view keyId);
std::string SpellChordNote(int pc, std::string_view keyId, const ChordResult& chord);
// False for a single note and an unclassified set: they have no chord name to show.
bool IsNamedChord(const ChordResult& chord);

}  // namespace veltrano
