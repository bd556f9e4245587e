// Program entry: a command-line mode when one is named.
#include <cstdio>

#include "app/app_state.h"
#include "app/command_line.h"

int main(int argc, char** argv) {
  if (const std::optional<int> code = veltrano::RunConsoleMode(argc, argv)) return *code;
  return veltrano::RunInteractive();
}
