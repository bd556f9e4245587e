// `--analyze NOTES [--key ID]`: one JSON line per note list, from the argument or,
// with NOTES "-", from each line of standard input.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/chord_analysis.h"
#include "engine/name_style.h"
#include "engine/transposition.h"

namespace veltrano {

using OrderedJson = nlohmann::ordered_json;

struct NoteListParse {
  std::vector<int> notes;  // ascending, distinct
  std::string error;       // empty when the list is valid
};

// Comma-separated integers 0..127; an empty or blank text is the empty list.
NoteListParse ParseAnalyzeNotes(std::string_view text);
// The JSON object for one note list and key (the key must be empty or known).
// With a style, the chord also has "styled" and "styledNoteNames" (the members before keep
// their Standard, English forms).
// With a transposing instrument, "written" holds what it reads: its notes, key, symbol
// and note names.
std::string AnalyzeJsonLine(const std::vector<int>& notes, std::string_view keyId, bool figures = false,
                            const std::optional<NameStyle>& style = std::nullopt,
                            Transposition transposition = Transposition::Concert);
// The "chord" member of that line for a named chord of `notes`.
OrderedJson ChordJson(const std::vector<int>& notes, std::string_view keyId, const ChordResult& chord, bool figures = false,
                      const std::optional<NameStyle>& style = std::nullopt);
int RunAnalyzeMode(int argc, char** argv, int optionIndex);

// Shared by the modes that print JSON and take key ids.
std::string ValidKeyIds();
std::string UnknownKeyMessage(std::string_view id);
std::string Dump(const OrderedJson& json);  // one line, invalid UTF-8 replaced
// An object whose members are appended in order, each name once.
OrderedJson JsonObject(size_t members);
void Add(OrderedJson& object, const char* name, OrderedJson value);

}  // namespace veltrano
