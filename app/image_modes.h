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

struct MainView;

// Renders the view off-screen and saves it; false (with a one-line message on standard
// error) when the image cannot be made or written.
bool RenderViewToPng(MainView& view, int width, int height, const std::string& path);
int RunScreenshotMode(int argc, char** argv, int optionIndex);
int RunGlyphMode(int argc, char** argv, int optionIndex);
int RunTypingMode(int argc, char** argv, int optionIndex);

}  // namespace veltrano
