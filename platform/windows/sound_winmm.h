// The built-in sound on Windows: the system's General MIDI synthesizer through winmm's
// MIDI output (the MIDI mapper). The calls into winmm are a table, so that a test can
// put its own in their place and see the messages.
#pragma once

#include <windows.h>
#include <mmsystem.h>

namespace platform {

struct MidiOutCalls {
  MMRESULT (*open)(HMIDIOUT* handle, UINT device);
  MMRESULT (*shortMessage)(HMIDIOUT handle, DWORD message);
  MMRESULT (*reset)(HMIDIOUT handle);
  MMRESULT (*close)(HMIDIOUT handle);
};
// Null: winmm's own.
void SetMidiOutCalls(const MidiOutCalls* calls);

}  // namespace platform
