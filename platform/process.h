// The running program's own path and its console.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Full path of the running executable; empty when it cannot be read.
std::string ModulePath();
// Directory of the executable without a trailing separator; "." when unknown.
std::string ExeDirectory();
// Writes text to the console the program was started from (standard output here).
void WriteConsole(std::string_view text);

// Ends the process at once with `code`: standard streams are flushed, but no exit handler
// or destructor runs.
[[noreturn]] void QuickExit(int code);

// Creates or truncates `path` and writes all of `bytes`.
bool WriteFile(const std::string& path, std::string_view bytes);
// Appends `bytes` to `path` with one write, creating the file when absent.
bool AppendFile(const std::string& path, std::string_view bytes);

}  // namespace platform
