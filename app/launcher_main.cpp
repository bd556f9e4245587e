// The program a user starts where the window is a program of its own: the modes that need
// no window (--help, --version, --list-midi, --self-test, --analyze, --chart) run here,
// without the window's libraries; everything else is handed to the window program.
#include "app/command_line.h"
#include "platform/entry.h"

int ProgramMain(int argc, char** argv) {
  if (const std::optional<int> code = veltrano::RunConsoleMode(argc, argv, nullptr)) return *code;
  return platform::StartWindowProgram(argc, argv);
}
