// What the parts of the Windows backend give each other.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/draw.h"

namespace platform {

// The module (program or DLL) that holds the backend's code: where its resources are.
HMODULE ThisModule();
// Tells the MIDI layer that devices came or went (WM_DEVICECHANGE).
void NotifyMidiDevicesChanged();

}  // namespace platform
