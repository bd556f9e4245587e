// Command-line plumbing shared by the modes: error lines and values made safe to echo.
#pragma once

#include <string>
#include <string_view>

namespace veltrano {

// Writes "veltrano: MESSAGE" and a line end to the error output.
void ReportError(std::string_view message);
// A value made safe to echo in a one-line message: control and non-ASCII bytes become '?'.
std::string Printable(std::string_view text);
// Why a file the user named for output must not be written (it is a folder, a device, a
// FIFO or a socket, which a replacing write would turn into a regular file), or empty.
std::string RefusedOutput(const std::string& path);

}  // namespace veltrano
