// ReadWholeFile on top of the backend's open, read and close.
#include "platform/file_reading.h"

#include "platform/process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <string>

namespace platform {

bool ReadWholeFile(const std::string& path, std::uint64_t limit, std::string& bytes, std::string& error,
                   bool* missing) {
  bytes.clear();
  bool absent = false;
  bool folder = false;
  std::uint64_t size = 0;
  detail::ReadingFile file;
  const bool opened = detail::OpenForReading(path, file, folder, size, error, absent);
  if (missing != nullptr) *missing = absent;
  if (!opened) return false;
  const std::string limitText = std::to_string(limit / (1024 * 1024)) + " MiB";
  auto tooLarge = [&](std::uint64_t bytesSeen, const char* atLeast) {
    return std::string(atLeast) + std::to_string(bytesSeen) + " bytes, larger than the limit of " + limitText;
  };
  bool ok = true;
  if (folder) {
    error = "it is a folder";
    ok = false;
  } else if (size > limit) {
    error = tooLarge(size, "");
    ok = false;
  }
  char buffer[65536];
  while (ok) {
    const std::int64_t n = detail::ReadSome(file, buffer, sizeof buffer, error);
    if (n < 0) {
      ok = false;
    } else if (n == 0) {
      break;
    } else if (bytes.size() + static_cast<std::uint64_t>(n) > limit) {  // grew while read
      error = tooLarge(bytes.size() + static_cast<std::uint64_t>(n), "at least ");
      ok = false;
    } else {
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }
  detail::CloseReading(file);
  if (!ok) bytes.clear();
  return ok;
}

bool ReadFileStart(const std::string& path, std::size_t count, std::string& bytes, std::string& error) {
  bytes.clear();
  bool folder = false, missing = false;
  std::uint64_t size = 0;
  detail::ReadingFile file;
  if (!detail::OpenForReading(path, file, folder, size, error, missing)) return false;
  bool ok = !folder;
  if (folder) error = "it is a folder";
  char buffer[256];
  while (ok && bytes.size() < count) {
    const std::int64_t n = detail::ReadSome(file, buffer, std::min(sizeof buffer, count - bytes.size()), error);
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  detail::CloseReading(file);
  return ok;
}

bool WriteFileReplacing(const std::string& path, std::string_view bytes, unsigned retryMs) {
  // A name of this process and call alone: two instances never write the same file, and
  // the rename is the only change a reader can see.
  static std::atomic<std::uint32_t> calls{0};
  const std::string temporary = path + ".tmp-" + std::to_string(ThisProcessId()) + "-" + std::to_string(calls++);
  if (!WriteNewFile(temporary, bytes)) return false;
  // On Windows a rename over a file another program has open (without sharing it for
  // deletion) fails for as long as it is open: tried again until the time is up.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(retryMs);
  while (!ReplaceFileWith(temporary, path)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      RemoveFile(temporary);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace platform
