// The command-line readers: note lists, integers, --analyze notes and key ids.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/analyze_mode.h"
#include "app/image_modes.h"
#include "engine/key_context.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::set<int> notes = veltrano::ReadNoteList(text);
  if (notes.size() > text.size() / 1 + 1) std::abort();  // at most one note per piece
  (void)veltrano::ReadModeInteger(text);
  const veltrano::NoteListParse parse = veltrano::ParseAnalyzeNotes(text);
  if (parse.error.empty()) {
    int previous = -1;
    for (int n : parse.notes) {
      if (n < 0 || n > 127 || n <= previous) std::abort();  // ascending, distinct, in range
      previous = n;
    }
    const std::string line = veltrano::AnalyzeJsonLine(parse.notes, "");
    if (line.empty() || line.front() != '{') std::abort();
  } else if (!parse.notes.empty()) {
    std::abort();
  }
  const veltrano::KeyInfo* key = veltrano::FindKey(text);
  if (key != nullptr && key->id != text) std::abort();
  return 0;
}
