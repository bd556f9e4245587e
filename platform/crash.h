// The crash log: one line for the first fatal fault after the interactive start.
// A backend provides InstallCrashHandler.
#pragma once

#include <string>

namespace platform {

// Installs the system's handler for fatal faults; it appends "Veltrano crash: exception
// 0x%08X at 0x%p\n" (UTF-16 little-endian) to `path`, then ends the process. The code is
// the system's exception code for the fault (0xC0000005 access violation, 0xC000001D
// illegal instruction, 0xC0000094 arithmetic, 0xC0000409 fail-fast); a backend whose
// system reports faults otherwise maps them onto these. False when the path does not fit
// or the handler cannot be installed.
bool InstallCrashHandler(const std::string& path);

}  // namespace platform
