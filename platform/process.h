// The running program's own path and its console.
#pragma once

#include <cstdint>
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
// Appends `bytes` to `path` with one write, creating the file when absent; with `sizeAfter`,
// the file's size after the write.
bool AppendFile(const std::string& path, std::string_view bytes, std::int64_t* sizeAfter = nullptr);
// Reads a whole file that is at most `limit` bytes long (larger ones are refused before
// any byte is read); on failure `error` says why.
bool ReadWholeFile(const std::string& path, std::uint64_t limit, std::string& bytes, std::string& error);
// Renames `from` to `to`, replacing a file already there.
bool ReplaceFile(const std::string& from, const std::string& to);

}  // namespace platform
