// trace.log and crash.log beside the program. Nothing is written until the interactive
// start has set the crash-log path, so the command-line modes leave no trace.
#pragma once

#include <string>
#include <string_view>

namespace veltrano {

// Sets the crash-log path (the program directory + "/crash.log") and installs the
// crash handler. False when the directory is too long for the path buffer.
bool SetUpCrashLog(const std::string& exeDirectory);
const std::string& CrashLogPath();
// Appends UTF-8 text to trace.log as UTF-16 little-endian, with no byte-order mark.
void WriteTrace(std::string_view text);
// printf-style trace line into a buffer of `capacity` UTF-16 units; longer output is cut.
void WriteTraceFormat(size_t capacity, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::string Utf16LittleEndian(std::string_view utf8);

}  // namespace veltrano
