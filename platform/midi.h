// MIDI input devices: a count, a name per device number, and open/start/stop/reset/close
// of a handle that delivers packed short messages. Backends are tables of functions;
// the no-device backend is always there (midi.cpp, shared). A backend provides a
// MidiBackend table and installs it with SetMidiBackend from its SelectSystemMidi
// (platform/daw_port.h).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Never 0: source key 0 belongs to the DAW port.
using MidiHandle = std::uintptr_t;
// Called for every short message (status | data1 << 8 | data2 << 16) of an open handle,
// possibly on another thread.
using MidiShortCallback = void (*)(MidiHandle handle, std::uint32_t message, void* instance);

// Why an input did not open: another program holds it (winmm's MMSYSERR_ALLOCATED, an
// exclusive ALSA port), or anything else.
enum class MidiOpenResult { Opened, InUse, Failed };

struct MidiBackend {
  const char* name;
  int (*count)();
  bool (*deviceName)(int deviceId, std::string& name);
  MidiOpenResult (*open)(int deviceId, MidiShortCallback callback, void* instance, MidiHandle& handle);
  void (*start)(MidiHandle handle);
  void (*stop)(MidiHandle handle);
  void (*reset)(MidiHandle handle);
  void (*close)(MidiHandle handle);
  // The device number, in the last count, of the input an open handle listens to; -1 when
  // that input is gone or no longer delivers to the handle.
  int (*deviceOf)(MidiHandle handle);
};

// The backend every call below goes through; the no-device backend until one is set
// (and again after a null).
void SetMidiBackend(const MidiBackend* backend);

// Inputs of another kind listed after the backend's (the sound inputs), with handles of
// their own; null: none.
void SetExtraMidiInputs(const MidiBackend* inputs);

int MidiInCount();
bool MidiInName(int deviceId, std::string& name);
MidiOpenResult MidiInOpen(int deviceId, MidiShortCallback callback, void* instance, MidiHandle& handle);
void MidiInStart(MidiHandle handle);
void MidiInStop(MidiHandle handle);
void MidiInReset(MidiHandle handle);
void MidiInClose(MidiHandle handle);
int MidiInDeviceOf(MidiHandle handle);

}  // namespace platform
