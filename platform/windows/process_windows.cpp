// The program's path from GetModuleFileNameW, the console of the parent process, the
// settings folder under %APPDATA%, and whole-file reads and writes on wide paths.
#include "platform/process.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/file_reading.h"
#include "platform/windows/wide.h"

namespace platform {

// Finds the program's own path and the settings folder, writes text to the standard streams, and
// reads, writes, renames and deletes files. Paths are UTF-8 outside and made wide just before a
// system call. WriteAll is the loop under redirected output and the three file writers. Reading
// goes through one ReadingFile: OpenForReading, ReadSome until it returns 0 or -1, then
// CloseReading. Failure shows as false, an empty string or -1, depending on the function.
std::string ModulePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return "";
    // A path that does not fit is cut and the buffer's full size returned, so only a smaller
    // length proves the path complete.
    if (length < buffer.size()) return Narrow(std::wstring_view(buffer.data(), length));
    // The buffer doubles from 260: 520, 1040 and so on to 16640 and 33280, where a path that still
    // does not fit is given up.
    if (buffer.size() >= 32768) return "";
    buffer.resize(buffer.size() * 2);
  }
}

std::string FileBesideProgram(std::string_view name) {
  const std::string path = ModulePath();
  const size_t cut = path.find_last_of("\\/");
  // "C:\Apps\p.exe" gives "C:\Apps\" and the name. If the path is unknown, the name is looked for
  // in the current directory.
  return (cut == std::string::npos ? std::string(".") : path.substr(0, cut)) + "\\" + std::string(name);
}

const char* SystemName() { return "windows"; }

namespace {

bool WriteAll(HANDLE file, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    // Pieces of at most 16 MiB, so that the size always fits a DWORD.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
    // A write that succeeds with no bytes counts as failure; otherwise the loop would never end.
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

// A console takes UTF-16 (WriteConsoleW); a file or pipe gets the UTF-8 bytes. A program
// started from a console without inherited handles attaches to it first.
void WriteStandard(DWORD which, std::string_view text) {
  if (text.empty()) return;
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    AttachConsole(ATTACH_PARENT_PROCESS);
    handle = GetStdHandle(which);
    // Still no handle: the text is dropped silently.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  }
  DWORD mode = 0;
  // GetConsoleMode succeeds only for a console, which is how one is told from a file or pipe.
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring wide = Wide(text);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  WriteAll(handle, text);
}

}  // namespace

void WriteConsoleText(std::string_view text) { WriteStandard(STD_OUTPUT_HANDLE, text); }
void WriteErrorText(std::string_view text) { WriteStandard(STD_ERROR_HANDLE, text); }

namespace {

// `chosen` (an environment variable) when set, else `known` (a known folder) with `under`
// added; made with its parents. "" when there is none or it cannot be made.
std::wstring UserFolder(const wchar_t* chosenVariable, REFKNOWNFOLDERID known, const wchar_t* under) {
  std::wstring directory;
  const wchar_t* chosen = _wgetenv(chosenVariable);
  if (chosen != nullptr && *chosen != L'\0') {
    directory = chosen;
  } else {
    wchar_t* base = nullptr;
    if (FAILED(SHGetKnownFolderPath(known, 0, nullptr, &base))) return L"";
    directory = std::wstring(base) + under;
    CoTaskMemFree(base);
  }
  while (directory.size() > 3 && (directory.back() == L'\\' || directory.back() == L'/')) directory.pop_back();
  for (size_t at = 1; at <= directory.size(); ++at) {
    if (at != directory.size() && directory[at] != L'\\' && directory[at] != L'/') continue;
    const std::wstring part = directory.substr(0, at);
    if (part.size() == 2 && part[1] == L':') continue;  // a drive
    if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return L"";
  }
  const DWORD attributes = GetFileAttributesW(directory.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return L"";
  return directory;
}

// Whether a file can be made in `folder`: one is made and goes again when closed.
bool FolderWritable(const std::wstring& folder) {
  const std::wstring probe = folder + L"\\.veltrano-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace

bool SettingsFile(std::string_view name, std::string& path) {
  const std::wstring directory = UserFolder(L"VELTRANO_CONFIG_DIR", FOLDERID_RoamingAppData, L"\\Veltrano");
  path = directory.empty() ? std::string() : Narrow(directory) + "\\" + std::string(name);
  return !directory.empty();
}

std::string LogFolder() {
  static const std::string folder = [] {
    const std::string program = ModulePath();
    const size_t cut = program.find_last_of("\\/");
    const std::wstring beside = Wide(cut == std::string::npos ? std::string(".") : program.substr(0, cut));
    const bool installed = GetFileAttributesW((beside + L"\\uninstall.exe").c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!installed && FolderWritable(beside)) return Narrow(beside);
    return Narrow(UserFolder(L"VELTRANO_STATE_DIR", FOLDERID_LocalAppData, L"\\Veltrano\\logs"));
  }();
  return folder;
}

std::string LogFile(std::string_view name) {
  const std::string folder = LogFolder();
  return folder.empty() ? std::string() : folder + "\\" + std::string(name);
}

// CREATE_ALWAYS empties an existing file before the first byte is written, so a failure midway
// does not leave the old contents.
bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = WriteAll(file, bytes);
  // CloseHandle stands first so that the handle is closed even when the write failed.
  return CloseHandle(file) && ok;
}

bool WriteNewFile(const std::string& path, std::string_view bytes) {
  // CREATE_NEW fails on anything already there, a link or reparse point included.
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;  // something is there already: not ours to touch
  const bool ok = WriteAll(file, bytes);
  // The file has to be closed before the deletion below, as it was opened without sharing.
  if (CloseHandle(file) && ok) return true;
  DeleteFileW(Wide(path).c_str());  // ours, and incomplete
  return false;
}

std::uint32_t ThisProcessId() { return static_cast<std::uint32_t>(GetCurrentProcessId()); }

// Opened with append access only, so each write lands at the current end of the file even when
// another process appends too. sizeAfter may be null; it gets -1 when the size cannot be read.
bool AppendFile(const std::string& path, std::string_view bytes, std::int64_t* sizeAfter) {
  HANDLE file = CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = WriteAll(file, bytes);
  if (sizeAfter != nullptr) {
    LARGE_INTEGER size{};
    *sizeAfter = GetFileSizeEx(file, &size) ? static_cast<std::int64_t>(size.QuadPart) : -1;
  }
  return CloseHandle(file) && ok;
}

namespace detail {

// folder is only ever set to true, and missing is written only when the open fails, so the caller
// must initialise both. For a folder size is left alone.
bool OpenForReading(const std::string& path, ReadingFile& file, bool& folder, std::uint64_t& size,
                    std::string& error, bool& missing) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    folder = true;  // a folder cannot be opened as a file here; nothing to read or close
    file.handle = -1;
    return true;
  }
  // Shared for deleting too: another instance may rename a new file over this one while
  // it is read (the reader keeps the old contents).
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
    error = ErrorText(code);
    return false;
  }
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(handle, &length)) {
    error = ErrorText(GetLastError());
    CloseHandle(handle);
    return false;
  }
  size = static_cast<std::uint64_t>(length.QuadPart);
  // The handle now belongs to file, and CloseReading has to release it.
  file.handle = reinterpret_cast<std::intptr_t>(handle);
  return true;
}

std::int64_t ReadSome(ReadingFile& file, char* buffer, std::size_t capacity, std::string& error) {
  DWORD read = 0;
  if (!::ReadFile(reinterpret_cast<HANDLE>(file.handle), buffer, static_cast<DWORD>(capacity), &read, nullptr)) {
    error = ErrorText(GetLastError());
    return -1;
  }
  // 0 is the end of the file; fewer bytes than capacity is no error.
  return read;
}

void CloseReading(ReadingFile& file) {
  // -1 marks a folder, for which nothing was opened. Call this once for each successful open.
  if (file.handle != -1) CloseHandle(reinterpret_cast<HANDLE>(file.handle));
}

}  // namespace detail

bool ReplaceFileWith(const std::string& from, const std::string& to) {
  // Without MOVEFILE_COPY_ALLOWED a file cannot move to another volume, so both paths must be on
  // the same one. Write-through makes the call return only when the move has reached the disk.
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
bool RemoveFile(const std::string& path) { return DeleteFileW(Wide(path).c_str()) != 0; }

PathKind KindOfPath(const std::string& path) {
  // Opened with no access, which any file allows, to ask its type: NUL, CON, COM1, pipes
  // and consoles are not disk files.
  HANDLE file = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // Not there, or not to be opened now (held by another program): the write that follows
  // reports its own failure.
  if (file == INVALID_HANDLE_VALUE) return PathKind::Missing;
  const DWORD type = GetFileType(file);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = type == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!known) return PathKind::Other;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::File;
}

}  // namespace platform
