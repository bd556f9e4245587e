// Command-line plumbing shared by the modes: the program's directory, console output,
// and writing a whole file beside the program.
#pragma once

#include <string>
#include <string_view>

namespace veltrano {

// Directory of the program file, without a trailing separator; "." when unknown.
std::string ExeDirectory();
void WriteConsoleText(std::string_view text);
// Creates or truncates `path` and writes `bytes`; false when the file cannot be written.
bool WriteWholeFile(const std::string& path, std::string_view bytes);
// A value made safe to echo in a one-line message: control and non-ASCII bytes become '?'.
std::string Printable(std::string_view text);

}  // namespace veltrano
