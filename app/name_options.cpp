/*
 * Matches one command-line argument against the name options and turns its value into a style or a
 * transposition. Both functions return true once the argument is theirs, even when its value was
 * refused, so a caller has to look at `error` as well as the result. A refused value leaves the
 * output as it was.
 */
#include "app/name_options.h"

namespace veltrano {

bool NameStyleOption(std::string_view arg, const char* value, NameStyle& style, std::string& error) {
  error.clear();
  if (arg == "--style") {
    const std::optional<ChordStyle> chords = value != nullptr ? ChordStyleFromId(value) : std::nullopt;
    if (chords) style.chords = *chords;
    else error = "--style needs standard, leadsheet or jazz";
    return true;
  }
  if (arg == "--note-names") {
    const std::optional<NoteNaming> notes = value != nullptr ? NoteNamingFromId(value) : std::nullopt;
    if (notes) style.notes = *notes;
    else error = "--note-names needs english, german or solfege";
    return true;
  }
  return false;
}

bool TranspositionOption(std::string_view arg, const char* value, Transposition& transposition, std::string& error) {
  error.clear();
  if (arg != "--transpose") return false;
  const std::optional<Transposition> t = value != nullptr ? TranspositionFromId(value) : std::nullopt;
  if (t) transposition = *t;
  else error = "--transpose needs Bb, Eb, F or concert";
  return true;
}

}  // namespace veltrano
