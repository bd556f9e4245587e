// Private app messages posted from other threads to the main window.
#pragma once

#include <cstdint>

namespace veltrano {

constexpr std::uint32_t MsgMidiShortMessage = 0x8001;  // wParam packed message, lParam source key
constexpr std::uint32_t MsgUpdateCheckDone = 0x8002;   // wParam heap UpdateCheckResult
constexpr std::uint32_t MsgDawPortStatus = 0x8004;     // wParam DawPortStatus, lParam HRESULT
constexpr std::uint32_t MsgDawPortReleased = 0x8005;
constexpr std::uint32_t MsgMidiDevicesChanged = 0x8006;  // a MIDI port appeared or went away

}  // namespace veltrano
