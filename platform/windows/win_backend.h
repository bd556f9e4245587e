// What the parts of the Windows backend give each other.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <uiautomationcore.h>

#include <cstdint>

#include "platform/draw.h"

namespace platform {

// The module (program or DLL) that holds the backend's code: where its resources are.
HMODULE ThisModule();
// Tells the MIDI layer that devices came or went (WM_DEVICECHANGE).
void NotifyMidiDevicesChanged();
struct Window;
// The window's UI Automation root (a reference of the caller's); null before it has parts.
IRawElementProviderSimple* AccessibleRoot(Window* window);
// The window's handle.
HWND WindowHandle(Window* window);

}  // namespace platform
