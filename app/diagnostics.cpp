// Trace and crash logs.
#include "app/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/crash.h"
#include "platform/process.h"

namespace veltrano {
namespace {

// Room for the program directory, like a 260-unit path buffer on the desktop system.
constexpr size_t kPathCapacity = 4096;
std::string gCrashLogPath;

}  // namespace

bool SetUpCrashLog(const std::string& exeDirectory) {
  const std::string path = exeDirectory + "/crash.log";
  if (path.size() + 1 > kPathCapacity) return false;  // too long: no logs rather than a cut path
  gCrashLogPath = path;
  platform::InstallCrashHandler(path);
  return true;
}

const std::string& CrashLogPath() { return gCrashLogPath; }

std::string Utf16LittleEndian(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() * 2);
  size_t i = 0;
  auto unit = [&](std::uint32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>((u >> 8) & 0xFF);
  };
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t code = 0xFFFD;
    size_t length = 1;
    if (c < 0x80) {
      code = c;
    } else if ((c >> 5) == 0x6 && i + 1 < utf8.size()) {
      code = (c & 0x1Fu) << 6 | (utf8[i + 1] & 0x3Fu);
      length = 2;
    } else if ((c >> 4) == 0xE && i + 2 < utf8.size()) {
      code = (c & 0x0Fu) << 12 | (utf8[i + 1] & 0x3Fu) << 6 | (utf8[i + 2] & 0x3Fu);
      length = 3;
    } else if ((c >> 3) == 0x1E && i + 3 < utf8.size()) {
      code = (c & 0x07u) << 18 | (utf8[i + 1] & 0x3Fu) << 12 | (utf8[i + 2] & 0x3Fu) << 6 | (utf8[i + 3] & 0x3Fu);
      length = 4;
    }
    i += length;
    if (code >= 0x10000) {
      code -= 0x10000;
      unit(0xD800 + (code >> 10));
      unit(0xDC00 + (code & 0x3FF));
    } else {
      unit(code);
    }
  }
  return out;
}

void WriteTrace(std::string_view text) {
  if (gCrashLogPath.empty()) return;
  const size_t cut = gCrashLogPath.find_last_of('/');
  const std::string path = gCrashLogPath.substr(0, cut + 1) + "trace.log";
  platform::AppendFile(path, Utf16LittleEndian(text));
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
