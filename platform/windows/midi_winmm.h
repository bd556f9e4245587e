// MIDI input through winmm. The calls into winmm are a table, so that a test can put its own
// in their place (Wine has no MIDI inputs) and play the driver's part.
#pragma once

#include <windows.h>
#include <mmsystem.h>

namespace platform {

struct MidiInCalls {
  UINT (*numDevs)();
  MMRESULT (*getDevCaps)(UINT_PTR device, MIDIINCAPSW* caps, UINT size);
  MMRESULT (*open)(HMIDIIN* handle, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
  MMRESULT (*start)(HMIDIIN handle);
  MMRESULT (*stop)(HMIDIIN handle);
  MMRESULT (*reset)(HMIDIIN handle);
  MMRESULT (*close)(HMIDIIN handle);
  MMRESULT (*getId)(HMIDIIN handle, UINT* device);
};
// Null: winmm's own.
void SetMidiInCalls(const MidiInCalls* calls);

// Every open input is to be opened again by name: after the system slept, or when its
// devices changed (a quick unplug and plug back can leave a handle that looks as it was
// and delivers nothing). Tells the devices-changed handler.
void MidiInputsLost();

}  // namespace platform
