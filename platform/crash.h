// The crash log: one line for the first fatal signal after the interactive start.
#pragma once

#include <string>

namespace platform {

// Installs handlers for fatal signals that append "Veltrano crash: exception 0x%08X at
// 0x%p\n" (UTF-16 little-endian) to `path`, then end the process. Signals map to
// exception codes: SIGSEGV and SIGBUS 0xC0000005 (access violation), SIGILL 0xC000001D
// (illegal instruction), SIGFPE 0xC0000094 (arithmetic), SIGABRT 0xC0000409 (fail-fast).
// False when the path does not fit or the handlers cannot be installed.
bool InstallCrashHandler(const std::string& path);

}  // namespace platform
