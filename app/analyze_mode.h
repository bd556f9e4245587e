// `--analyze NOTES [--key ID]`: one JSON line per note list, from the argument or,
// with NOTES "-", from each line of standard input.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano {

struct NoteListParse {
  std::vector<int> notes;  // ascending, distinct
  std::string error;       // empty when the list is valid
};

// Comma-separated integers 0..127; an empty or blank text is the empty list.
NoteListParse ParseAnalyzeNotes(std::string_view text);
// The JSON object for one note list and key (the key must be empty or known).
std::string AnalyzeJsonLine(const std::vector<int>& notes, std::string_view keyId);
int RunAnalyzeMode(int argc, char** argv, int optionIndex);

}  // namespace veltrano
