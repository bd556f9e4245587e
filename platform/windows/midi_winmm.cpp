// MIDI input through winmm: device count and names, and open handles whose callback (on
// winmm's thread) only packs the bytes and hands them on. The MIDI facility is Windows
// MIDI Services; its DAW port is in daw_port_windows.cpp.
#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdint>
#include <map>

#include "platform/daw_port.h"
#include "platform/midi.h"
#include "platform/midi_convert.h"
#include "platform/windows/wide.h"
#include "platform/windows/win_backend.h"

namespace platform {
namespace {

struct Listener {
  MidiShortCallback callback;
  void* instance;
};

void CALLBACK OnMidiIn(HMIDIIN handle, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  if (message != MIM_DATA || instance == 0) return;
  const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(param1 & 0xFF), static_cast<std::uint8_t>((param1 >> 8) & 0xFF),
                                 static_cast<std::uint8_t>((param1 >> 16) & 0xFF)};
  const int kind = bytes[0] & 0xF0;
  const std::size_t size = bytes[0] >= 0xF0 ? 1 : (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
  std::uint32_t packed = 0;
  if (!PackRawMidi(bytes, size, packed)) return;
  const Listener* listener = reinterpret_cast<const Listener*>(instance);
  listener->callback(reinterpret_cast<MidiHandle>(handle), packed, listener->instance);
}

// The listener of each open handle (main thread only: open and close happen there).
std::map<MidiHandle, Listener*> gListeners;

int Count() { return static_cast<int>(midiInGetNumDevs()); }

bool Name(int deviceId, std::string& name) {
  if (deviceId < 0) return false;
  MIDIINCAPSW caps{};
  if (midiInGetDevCapsW(static_cast<UINT_PTR>(deviceId), &caps, sizeof caps) != MMSYSERR_NOERROR) return false;
  name = Narrow(std::wstring_view(caps.szPname, wcsnlen(caps.szPname, MAXPNAMELEN)));
  return true;
}

bool Open(int deviceId, MidiShortCallback callback, void* instance, MidiHandle& handle) {
  if (deviceId < 0 || callback == nullptr) return false;
  // The listener lives as long as the handle; it is freed on close.
  Listener* listener = new Listener{callback, instance};
  HMIDIIN in = nullptr;
  if (midiInOpen(&in, static_cast<UINT>(deviceId), reinterpret_cast<DWORD_PTR>(OnMidiIn),
                 reinterpret_cast<DWORD_PTR>(listener), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    delete listener;
    return false;
  }
  handle = reinterpret_cast<MidiHandle>(in);
  gListeners[handle] = listener;
  return true;
}

HMIDIIN In(MidiHandle handle) { return reinterpret_cast<HMIDIIN>(handle); }
void Start(MidiHandle handle) { midiInStart(In(handle)); }
void Stop(MidiHandle handle) { midiInStop(In(handle)); }
void Reset(MidiHandle handle) { midiInReset(In(handle)); }

void Close(MidiHandle handle) {
  midiInClose(In(handle));  // no callback runs after this returns
  const auto found = gListeners.find(handle);
  if (found == gListeners.end()) return;
  delete found->second;
  gListeners.erase(found);
}

int DeviceOf(MidiHandle handle) {
  UINT id = 0;
  if (midiInGetID(In(handle), &id) != MMSYSERR_NOERROR) return -1;
  return id < midiInGetNumDevs() ? static_cast<int>(id) : -1;
}

const MidiBackend kWinmm = {"winmm", Count, Name, Open, Start, Stop, Reset, Close, DeviceOf};

std::atomic<void (*)(void*)> gChanged{nullptr};
std::atomic<void*> gChangedUser{nullptr};

}  // namespace

void SelectSystemMidi() { SetMidiBackend(&kWinmm); }
void CloseSystemMidi() { SetMidiBackend(nullptr); }
MidiFacility CurrentMidiFacility() { return MidiFacility::WindowsMidiServices; }
// winmm has no server that stops and comes back.
void SetMidiServerHandler(void (*)(MidiServerEvent, void*), void*) {}

void SetMidiDevicesChangedHandler(void (*changed)(void* user), void* user) {
  gChangedUser.store(user);
  gChanged.store(changed);
}

void NotifyMidiDevicesChanged() {
  if (void (*changed)(void*) = gChanged.load()) changed(gChangedUser.load());
}

}  // namespace platform
