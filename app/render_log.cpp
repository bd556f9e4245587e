// render.log: "%s\n" appended in text mode, which on Windows ends lines with CR LF; the
// line end is written as CR LF here too so the file reads the same on every system.
#include "app/render_log.h"

#include <string>

#include "platform/process.h"

namespace veltrano {

void WriteRenderLog(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  const std::string path = platform::LogFile("render.log");
  if (path.empty()) return;
  std::int64_t size = 0;
  // A program left running for weeks must not fill the disk: past the limit the log
  // becomes render.log.1 (replacing the older one) and the next line starts a new file.
  if (platform::AppendFile(path, line, &size) && size > kRenderLogLimit) platform::ReplaceFileWith(path, path + ".1");
}

}  // namespace veltrano
