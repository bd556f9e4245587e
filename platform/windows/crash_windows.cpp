// The unhandled-exception filter: one UTF-16 line with the exception code and address,
// written with the calls that still work in a damaged process, then the process ends.
#include "platform/crash.h"

#include <windows.h>

#include <atomic>
#include <cstring>

#include "platform/windows/wide.h"

namespace platform {
namespace {

// Converted and stored at installation, so the filter needs neither allocation nor conversion; an
// empty path makes it write nothing.
wchar_t gPath[4096];
std::atomic<bool> gWritten{false};

// Writes exactly `digits` digits, highest first, keeping leading zeros.
void AppendHex(wchar_t*& out, unsigned long long value, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  for (int i = digits - 1; i >= 0; --i) *out++ = static_cast<wchar_t>(kHex[(value >> (4 * i)) & 0xF]);
}

void AppendText(wchar_t*& out, const char* text) {
  while (*text) *out++ = static_cast<wchar_t>(*text++);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers) {
  // The exchange lets only the first crashing thread write.
  if (!gWritten.exchange(true) && gPath[0] != L'\0' && pointers != nullptr && pointers->ExceptionRecord != nullptr) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    // The line takes 59 characters: 28 + 8 + 6 + 16 and the newline. It is not zero-terminated;
    // its length comes from `out`.
    wchar_t line[128];
    wchar_t* out = line;
    AppendText(out, "Veltrano crash: exception 0x");
    AppendHex(out, record.ExceptionCode, 8);
    AppendText(out, " at 0x");
    AppendHex(out, reinterpret_cast<unsigned long long>(record.ExceptionAddress), 16);
    *out++ = L'\n';
    // Append access with OPEN_ALWAYS adds to an existing log or creates one.
    HANDLE file = CreateFileW(gPath, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(file, line, static_cast<DWORD>((out - line) * sizeof(wchar_t)), &written, nullptr);
      CloseHandle(file);
    }
  }
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

bool InstallCrashHandler(const std::string& path) {
  const std::wstring wide = Wide(path);
  // Equality is refused too, leaving room for the terminating zero.
  if (wide.empty() || wide.size() >= sizeof gPath / sizeof gPath[0]) return false;
  std::memcpy(gPath, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  // Registered last, so the filter finds the path complete.
  SetUnhandledExceptionFilter(OnUnhandledException);
  return true;
}

}  // namespace platform
