// What the parts of the Windows backend give each other.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/draw.h"

namespace platform {

// The pixels of an image target (premultiplied BGRA, top row first); false outside a
// finished frame.
bool CopyTargetPixels(DrawTarget* target, int& width, int& height, std::vector<std::uint32_t>& pixels);
// Tells the MIDI layer that devices came or went (WM_DEVICECHANGE).
void NotifyMidiDevicesChanged();

}  // namespace platform
