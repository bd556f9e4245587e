// Command-line dispatch: runs the first mode the arguments name and returns its exit
// code, or nothing when the interactive program should start (or, without drawing
// modes, when the mode named is one that draws).
#pragma once

#include <optional>

#include "app/self_test.h"
#include "veltrano/version.h"

namespace veltrano {

using DrawingMode = int (*)(int argc, char** argv, int optionIndex);
// The modes that draw a picture (--glyph, --screenshot, --typing).
struct DrawingModes {
  DrawingMode glyph;
  DrawingMode screenshot;
  DrawingMode typing;
};

std::optional<int> RunConsoleMode(int argc, char** argv, const DrawingModes* drawing);
// Lists the MIDI inputs on the console and in midi_devices.txt beside the program.
int RunListMidiMode();
// Runs the self-test, prints its verdict and writes self_test_result.txt beside the program.
int RunSelfTestMode(const SelfTestExpectations& expectations = DefaultSelfTestExpectations());

}  // namespace veltrano
