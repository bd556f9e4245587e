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

// The folder for this user's settings of the program, without a trailing separator:
// VELTRANO_CONFIG_DIR when set, else the desktop's place for them (on Linux
// $XDG_CONFIG_HOME/veltrano, or ~/.config/veltrano); empty when there is none. It is
// made, with its parents, when missing; false when it cannot be.
bool SettingsDirectory(std::string& directory);
// The separator between a folder and a name in paths of this system.
inline constexpr char kPathSeparator = '/';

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
// With `missing`, whether the failure is that there is no such file.
bool ReadWholeFile(const std::string& path, std::uint64_t limit, std::string& bytes, std::string& error,
                   bool* missing = nullptr);
// Renames `from` to `to`, replacing a file already there.
bool ReplaceFile(const std::string& from, const std::string& to);

}  // namespace platform
