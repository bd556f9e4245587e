// The running program: its path and the files beside it, its console, its settings
// folder and whole-file reads and writes.
// A backend provides every function below. Files are written byte for byte (binary
// mode on every system): texts that end their lines with CR LF write the CR themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Full path of the running executable; empty when it cannot be read.
std::string ModulePath();
// The path of `name` in the executable's folder (the current folder when that is unknown).
std::string FileBesideProgram(std::string_view name);
// The system's name in the update query: "linux", "windows".
const char* SystemName();
// Writes UTF-8 text to the console the program was started from: its standard output,
// or on a system whose consoles take UTF-16, the console itself.
void WriteConsoleText(std::string_view text);
// The same for error messages (standard error).
void WriteErrorText(std::string_view text);

// The path of `name` in the folder for this user's settings of the program:
// VELTRANO_CONFIG_DIR when set, else the desktop's place for them (on Linux
// $XDG_CONFIG_HOME/veltrano, or ~/.config/veltrano). The folder is made, with its
// parents, when missing; false when there is none or it cannot be made.
bool SettingsFile(std::string_view name, std::string& path);

// The folder for the program's logs (trace.log, render.log, crash.log): beside the
// program for a portable copy whose folder it may write to (a build, the Windows zip);
// else, and always for an installed copy (on Linux one under /usr, on Windows one whose
// installer left uninstall.exe beside it), the user's state folder, made when missing:
// VELTRANO_STATE_DIR when set, else on Linux $XDG_STATE_HOME/veltrano (or
// ~/.local/state/veltrano), on Windows %LOCALAPPDATA%\Veltrano\logs. Decided once per
// run; "" when there is none.
std::string LogFolder();
// The path of the log `name` in LogFolder(); "" when there is no such folder.
std::string LogFile(std::string_view name);

// Creates or truncates `path` and writes all of `bytes`.
bool WriteWholeFile(const std::string& path, std::string_view bytes);
// Appends `bytes` to `path` with one write, creating the file when absent; with `sizeAfter`,
// the file's size after the write.
bool AppendFile(const std::string& path, std::string_view bytes, std::int64_t* sizeAfter = nullptr);
// Reads a whole file that is at most `limit` bytes long (larger ones are refused before
// any byte is read); on failure `error` says why.
// With `missing`, whether the failure is that there is no such file.
bool ReadWholeFile(const std::string& path, std::uint64_t limit, std::string& bytes, std::string& error,
                   bool* missing = nullptr);
// The first `count` bytes of a file (fewer when it is shorter), with ReadWholeFile's errors
// for what cannot be read (a folder among them).
bool ReadFileStart(const std::string& path, std::size_t count, std::string& bytes, std::string& error);
// Renames `from` to `to`, replacing a file already there.
bool ReplaceFileWith(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);
// What a path names now (links followed): nothing (or nothing that can be looked at), a
// regular file, a folder, or anything else (a device, a FIFO, a socket, a console), which
// a program must not replace.
enum class PathKind { Missing, File, Folder, Other };
PathKind KindOfPath(const std::string& path);
// Creates `path`, which must not exist yet (a link or reparse point there is not followed:
// the call fails), and writes all of `bytes`.
bool WriteNewFile(const std::string& path, std::string_view bytes);
// A number of this process, for names no other running instance uses.
std::uint32_t ThisProcessId();
// Writes all of `bytes` to a file beside `path` and renames it to `path`: a failure leaves
// neither a partial file nor the one that was there touched. A rename that another
// program's open file refuses (Windows) is tried again for up to `retryMs`.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, unsigned retryMs = 100);

}  // namespace platform
