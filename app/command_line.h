// Command-line dispatch: runs the first mode the arguments name and returns its exit
// code, or nothing when the interactive program should start.
#pragma once

#include <optional>

#include "app/self_test.h"
#include "veltrano/version.h"

namespace veltrano {

std::optional<int> RunConsoleMode(int argc, char** argv);
// Runs the self-test, prints its verdict and writes self_test_result.txt beside the program.
int RunListMidiMode();
int RunSelfTestMode(const SelfTestExpectations& expectations = DefaultSelfTestExpectations());

}  // namespace veltrano
