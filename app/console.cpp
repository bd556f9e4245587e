// Program directory, console text and whole-file writes.
#include "app/console.h"

#include "platform/process.h"

namespace veltrano {

std::string ExeDirectory() { return platform::ExeDirectory(); }

void WriteConsoleText(std::string_view text) { platform::WriteConsole(text); }

bool WriteWholeFile(const std::string& path, std::string_view bytes) { return platform::WriteFile(path, bytes); }

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  return out;
}

}  // namespace veltrano
