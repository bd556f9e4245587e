// What the parts of the Windows backend give each other.
#pragma once

#include <cstdint>

#include "platform/draw.h"

namespace platform {

// Tells the MIDI layer that devices came or went (WM_DEVICECHANGE).
void NotifyMidiDevicesChanged();

}  // namespace platform
