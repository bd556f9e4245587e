// The whole program: a command-line mode when one is named, else the interactive run.
#include "app/app_state.h"
#include "app/command_line.h"
#include "app/image_modes.h"
#include "platform/entry.h"

int ProgramMain(int argc, char** argv) {
  static const veltrano::DrawingModes kDrawing = {veltrano::RunGlyphMode, veltrano::RunScreenshotMode,
                                                  veltrano::RunTypingMode};
  if (const std::optional<int> code = veltrano::RunConsoleMode(argc, argv, &kDrawing)) return *code;
  return veltrano::RunInteractive();
}
