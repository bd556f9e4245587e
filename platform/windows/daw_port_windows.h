// The DAW port's check for Windows MIDI Services: its Windows service (midisrv), asked of
// the service control manager. The question is a function, so that a test can answer it.
#pragma once

#include <windows.h>

namespace platform {

// ERROR_SUCCESS with the service's state (SERVICE_RUNNING, SERVICE_STOPPED, ...), or the
// error: ERROR_SERVICE_DOES_NOT_EXIST where it is not installed.
using ServiceQuery = DWORD (*)(const wchar_t* name, DWORD& state);
// Null: the service control manager's answer.
void SetServiceQuery(ServiceQuery query);

}  // namespace platform
