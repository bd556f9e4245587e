// The name options of the command-line modes.
#pragma once

#include <string>
#include <string_view>

#include "engine/name_style.h"
#include "engine/transposition.h"

namespace veltrano {

// --style standard|leadsheet|jazz and --note-names english|german|solfege: true when `arg`
// is one of them (its value, null when there is none, then goes into `style`); `error`
// says why a missing or unknown value cannot be used.
bool NameStyleOption(std::string_view arg, const char* value, NameStyle& style, std::string& error);
// --transpose Bb|Eb|F (or concert), the same way.
bool TranspositionOption(std::string_view arg, const char* value, Transposition& transposition, std::string& error);

}  // namespace veltrano
