// The PNG modes --glyph and --typing, and the readers of their values.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace veltrano {

// Decimal integer the way the image modes read values: leading blanks, one sign, digits
// up to the first other character; no digits gives 0; out of range saturates.
int ReadModeInteger(std::string_view text);
// Comma-separated notes by the same reader; empty pieces are skipped, no range check.
std::set<int> ReadNoteList(std::string_view text);

int RunScreenshotMode(int argc, char** argv, int optionIndex);
int RunGlyphMode(int argc, char** argv, int optionIndex);
int RunTypingMode(int argc, char** argv, int optionIndex);

}  // namespace veltrano
