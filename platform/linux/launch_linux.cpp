// The launcher hands the window, the pictures and the JACK bridge to the window program:
// the same folder first (a build tree), then lib/veltrano of the installation. exec keeps
// the process (its id, its descriptors, its arguments).
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/entry.h"
#include "platform/process.h"

namespace platform {

int StartWindowProgram(int argc, char** argv) {
  (void)argc;
  const std::string beside = FileBesideProgram("veltrano-window");
  const std::string folder = beside.substr(0, beside.find_last_of('/'));
  const std::string installed = folder + "/../lib/veltrano/veltrano-window";
  int error = 0;
  for (const std::string& program : {beside, installed}) {
    execv(program.c_str(), argv);
    if (errno != ENOENT || error == 0) error = errno;
  }
  WriteErrorText("veltrano: the window program (veltrano-window) cannot be started: " +
                 std::string(std::strerror(error)) + "\n");
  return 1;
}

}  // namespace platform
