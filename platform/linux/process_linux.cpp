// Program path from /proc/self/exe; the console is standard output.
#include "platform/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <climits>
#include <cstdio>

namespace platform {

void QuickExit(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(code);
}

std::string ModulePath() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return "";
  return std::string(buffer, static_cast<size_t>(length));
}

std::string ExeDirectory() {
  const std::string path = ModulePath();
  const size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos) return ".";
  return path.substr(0, cut);
}

void WriteConsole(std::string_view text) {
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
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
  if (sizeAfter != nullptr) *sizeAfter = ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
  return ::close(fd) == 0 && ok;
}

}  // namespace

bool WriteFile(const std::string& path, std::string_view bytes) { return WriteWithFlags(path, bytes, O_TRUNC); }
bool AppendFile(const std::string& path, std::string_view bytes, std::int64_t* sizeAfter) {
  return WriteWithFlags(path, bytes, O_APPEND, sizeAfter);
}

bool ReplaceFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

}  // namespace platform
