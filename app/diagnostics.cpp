// Trace and crash logs.
#include "app/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/crash.h"
#include "platform/process.h"
#include "platform/utf.h"

namespace veltrano {
namespace {

// Room for the log path, like a 260-unit path buffer on the desktop system.
constexpr size_t kPathCapacity = 4096;
std::string gTracePath;

}  // namespace

bool SetUpLogs() {
  // Beside a portable copy, else in the user's state folder (platform::LogFolder).
  const std::string crashPath = platform::LogFile("crash.log");
  if (crashPath.empty()) return false;
  if (crashPath.size() + 1 > kPathCapacity) return false;  // too long: no logs rather than a cut path
  gTracePath = platform::LogFile("trace.log");
  platform::InstallCrashHandler(crashPath);
  return true;
}

void WriteTrace(std::string_view text) {
  if (gTracePath.empty()) return;
  platform::AppendFile(gTracePath, platform::Utf16LittleEndian(text));
}

void WriteTraceFormat(size_t capacity, const char* format, ...) {
  std::vector<char> buffer(capacity);
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  WriteTrace(buffer.data());
}

}  // namespace veltrano
