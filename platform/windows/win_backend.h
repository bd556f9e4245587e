// What the parts of the Windows backend give each other.
#pragma once

#include <cstdint>

#include "platform/draw.h"

namespace platform {

// Lends the pixels of an image target (premultiplied BGRA, top row first, `stride` bytes a
// row) to `use` while they are locked; false outside a finished frame.
bool WithTargetPixels(DrawTarget* target, void (*use)(int width, int height, unsigned stride, const void* pixels, void* user),
                      void* user);
// Tells the MIDI layer that devices came or went (WM_DEVICECHANGE).
void NotifyMidiDevicesChanged();

}  // namespace platform
