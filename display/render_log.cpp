// render.log: "%s\n" appended in text mode, which on Windows ends lines with CR LF; the
// line end is written as CR LF here too so the file reads the same on every system.
#include "display/render_log.h"

#include <string>

#include "platform/process.h"

namespace veltrano {

void WriteRenderLog(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  platform::AppendFile(platform::ExeDirectory() + "/render.log", line);
}

}  // namespace veltrano
