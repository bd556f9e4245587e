// Error lines and printable values.
#include "app/console.h"

#include "platform/process.h"

namespace veltrano {

void ReportError(std::string_view message) {
  std::string line = "veltrano: ";
  line.append(message).append("\n");
  platform::WriteErrorText(line);
}

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  return out;
}

std::string RefusedOutput(const std::string& path) {
  switch (platform::KindOfPath(path)) {
    case platform::PathKind::Folder: return "it is a folder";
    case platform::PathKind::Other: return "it is not a regular file (a device, a FIFO or a socket), which is not replaced";
    default: return "";
  }
}

}  // namespace veltrano
