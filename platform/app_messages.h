// Thread-safe posting of app messages to a window of the main thread, and the program's
// message ids. Messages are delivered by the main loop in the order they were posted.
// A backend provides nothing here: the queue is shared code; the backend's main loop
// calls TakeAppMessage when the waker has run.
#pragma once

#include <cstdint>

namespace platform {

// The program's private messages, posted from other threads to the main window.
constexpr std::uint32_t MsgMidiShortMessage = 0x8001;    // wParam packed message, lParam source key
constexpr std::uint32_t MsgUpdateCheckDone = 0x8002;     // wParam heap UpdateCheckResult
constexpr std::uint32_t MsgDawPortStatus = 0x8004;       // wParam DawPortStatus, lParam HRESULT
constexpr std::uint32_t MsgDawPortReleased = 0x8005;
constexpr std::uint32_t MsgMidiDevicesChanged = 0x8006;  // a MIDI port appeared or went away
constexpr std::uint32_t MsgMidiServerEvent = 0x8007;     // wParam MidiServerEvent
constexpr std::uint32_t MsgSoundOpened = 0x8008;         // wParam heap SoundOpened

struct Window;

struct AppMessage {
  Window* window;
  std::uint32_t message;
  std::uint64_t wParam;
  std::int64_t lParam;
};

// False when the message could not be queued (no window given).
bool QueueAppMessage(Window* window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
// Main thread: takes the oldest queued message; false when the queue is empty.
bool TakeAppMessage(AppMessage& out);
// Main thread: called (from the posting thread) after a message was queued, so the
// loop wakes up. Null to stop waking.
void SetAppMessageWaker(void (*wake)());

}  // namespace platform
