// Program path from /proc/self/exe; the console is standard output and standard error.
#include "platform/process.h"
#include "platform/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// The folder of the user's files of one kind: `chosen` (an environment variable) when set,
// else $`xdgVariable`/veltrano, else ~/`homeFallback`/veltrano; made with its parents, as
// mkdir -p does, private to the user. "" when there is none or it cannot be made.
std::string UserFolder(const char* chosenVariable, const char* xdgVariable, const char* homeFallback) {
  std::string directory;
  const char* chosen = std::getenv(chosenVariable);
  const char* xdg = std::getenv(xdgVariable);
  const char* home = std::getenv("HOME");
  if (chosen != nullptr && *chosen != '\0') directory = chosen;
  else if (xdg != nullptr && *xdg == '/') directory = std::string(xdg) + "/veltrano";
  else if (home != nullptr && *home == '/') directory = std::string(home) + "/" + homeFallback + "/veltrano";
  else return "";
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  for (size_t at = 1; at <= directory.size(); ++at) {
    if (at != directory.size() && directory[at] != '/') continue;
    const std::string part = directory.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return "";
  }
  struct stat info;
  if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "";
  return directory;
}

}  // namespace

bool SettingsFile(std::string_view name, std::string& path) {
  const std::string directory = UserFolder("VELTRANO_CONFIG_DIR", "XDG_CONFIG_HOME", ".config");
  path = directory.empty() ? std::string() : directory + "/" + std::string(name);
  return !directory.empty();
}

std::string LogFolder() {
  static const std::string folder = [] {
    const std::string program = ModulePath();
    const size_t cut = program.find_last_of('/');
    const std::string beside = cut == std::string::npos ? std::string(".") : program.substr(0, cut);
    const bool installed = beside.rfind("/usr/", 0) == 0;
    if (!installed && ::access(beside.c_str(), W_OK) == 0) return beside;
    return UserFolder("VELTRANO_STATE_DIR", "XDG_STATE_HOME", ".local/state");
  }();
  return folder;
}

std::string LogFile(std::string_view name) {
  const std::string folder = LogFolder();
  return folder.empty() ? std::string() : folder + "/" + std::string(name);
}

std::string ModulePath() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink adds no terminator and cuts a long path silently, so a completely filled buffer is
  // treated as a failure.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return "";
  return std::string(buffer, static_cast<size_t>(length));
}

std::string FileBesideProgram(std::string_view name) {
  const std::string path = ModulePath();
  const size_t cut = path.find_last_of('/');
  // "/opt/app/prog" gives "/opt/app/" plus the name. For a program in the root folder cut is 0 and
  // the result still starts with one slash; with no known path the current folder is used.
  return (cut == std::string::npos ? std::string(".") : path.substr(0, cut)) + "/" + std::string(name);
}

const char* SystemName() { return "linux"; }

namespace {

void WriteStream(std::FILE* stream, std::string_view text) {
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void WriteConsoleText(std::string_view text) { WriteStream(stdout, text); }
void WriteErrorText(std::string_view text) { WriteStream(stderr, text); }

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    // write may take only part of the bytes, so the next round continues after what was accepted.
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

bool WriteWithFlags(const std::string& path, std::string_view bytes, int flags, std::int64_t* sizeAfter = nullptr) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, bytes);
  struct stat info;
  // Measured after the write and before the close, even when the write failed; -1 means the size
  // is unknown.
  if (sizeAfter != nullptr) *sizeAfter = ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
  // close stands first so that it runs whether or not the write succeeded. Some file systems
  // report a write error only here.
  return ::close(fd) == 0 && ok;
}

}  // namespace

bool WriteWholeFile(const std::string& path, std::string_view bytes) { return WriteWithFlags(path, bytes, O_TRUNC); }
bool WriteNewFile(const std::string& path, std::string_view bytes) {
  // With O_CREAT, O_EXCL makes the check and the creation one step, so two processes cannot both
  // create the file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;  // something is there already: not ours to touch
  const bool ok = WriteAll(fd, bytes);
  if (::close(fd) == 0 && ok) return true;
  ::unlink(path.c_str());  // ours, and incomplete
  return false;
}
std::uint32_t ThisProcessId() { return static_cast<std::uint32_t>(::getpid()); }
bool AppendFile(const std::string& path, std::string_view bytes, std::int64_t* sizeAfter) {
  return WriteWithFlags(path, bytes, O_APPEND, sizeAfter);
}

namespace detail {

bool OpenForReading(const std::string& path, ReadingFile& file, bool& folder, std::uint64_t& size,
                    std::string& error, bool& missing) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Read before strerror is called, which may change errno. missing is written only when the
    // open itself fails.
    missing = errno == ENOENT;
    error = std::strerror(errno);
    return false;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return false;
  }
  // Linux lets a directory be opened for reading, so success does not mean a regular file; the
  // caller has to look at folder.
  folder = S_ISDIR(info.st_mode);
  size = static_cast<std::uint64_t>(info.st_size);
  file.handle = fd;
  return true;
}

std::int64_t ReadSome(ReadingFile& file, char* buffer, std::size_t capacity, std::string& error) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(file.handle), buffer, capacity);
    // 0 is the end of the file. Fewer bytes than capacity is a normal answer and not the end.
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    error = std::strerror(errno);
    return -1;
  }
}

void CloseReading(ReadingFile& file) { ::close(static_cast<int>(file.handle)); }

}  // namespace detail

// An existing target is replaced in one step, so others see the old or the new file. It fails when
// the two paths are on different file systems.
bool ReplaceFileWith(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }
bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

PathKind KindOfPath(const std::string& path) {
  struct stat info;
  // Not there, or not to be looked at (a folder on the way that is not ours): the write
  // that follows reports its own failure.
  if (::stat(path.c_str(), &info) != 0) return PathKind::Missing;
  if (S_ISREG(info.st_mode)) return PathKind::File;
  return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::Other;
}

}  // namespace platform
