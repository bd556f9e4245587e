// Command-line dispatch: runs the first mode the arguments name and returns its exit
// code, or nothing when the interactive program should start.
#pragma once

#include <optional>

namespace veltrano {

inline constexpr const char* kProgramVersion = "1.1.1";

std::optional<int> RunConsoleMode(int argc, char** argv);
int RunSelfTestMode();

}  // namespace veltrano
