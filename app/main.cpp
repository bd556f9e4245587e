// The program: a command-line mode when one is named, else the interactive run.
#include "app/app_state.h"
#include "app/command_line.h"
#include "platform/entry.h"

int ProgramMain(int argc, char** argv) {
  if (const std::optional<int> code = veltrano::RunConsoleMode(argc, argv)) return *code;
  return veltrano::RunInteractive();
}
