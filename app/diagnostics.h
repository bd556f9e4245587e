// trace.log and crash.log beside the program. Nothing is written until the interactive
// start has set the logs up, so the command-line modes leave no trace.
#pragma once

#include <cstddef>
#include <string_view>

// Marks a printf-style function so the compiler checks its calls (where it can).
#if defined(__GNUC__) || defined(__clang__)
#define VELTRANO_PRINTF_FORMAT(formatIndex, firstArgument) \
  __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define VELTRANO_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

namespace veltrano {

// Sets the log paths (crash.log and trace.log beside the program) and installs the crash
// handler. False when the path does not fit the crash handler's buffer (no logs then).
bool SetUpLogs();
// Appends UTF-8 text to trace.log as UTF-16 little-endian, with no byte-order mark.
void WriteTrace(std::string_view text);
// printf-style trace line into a buffer of `capacity` UTF-16 units; longer output is cut.
void WriteTraceFormat(std::size_t capacity, const char* format, ...) VELTRANO_PRINTF_FORMAT(2, 3);

}  // namespace veltrano
