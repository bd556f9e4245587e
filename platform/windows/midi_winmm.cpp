// MIDI input through winmm: device count and names, and open handles whose callback (on
// winmm's thread) only packs the bytes and hands them on. A handle the driver closed (the
// device went), or any after the system slept or its devices changed, is lost: it counts as
// no device any more, so the next refresh opens the input again by name and its held notes
// end. The MIDI facility is Windows MIDI Services; its DAW port is in daw_port_windows.cpp.
#include "platform/windows/midi_winmm.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/daw_port.h"
#include "platform/midi.h"
#include "platform/midi_convert.h"
#include "platform/windows/wide.h"
#include "platform/windows/win_backend.h"

namespace platform {
namespace {

// What an open handle delivers to. It lives until its handle is closed: a close that
// fails leaves the handle open (and its callback possible), so both are kept and the
// close is tried again later; meanwhile nothing is delivered.
struct Listener {
  MidiShortCallback callback;
  void* instance;
  std::string name;  // the input's name when it was opened
  std::atomic<bool> closing{false};
  std::atomic<bool> lost{false};  // to be opened again
};

UINT RealNumDevs() { return midiInGetNumDevs(); }
MMRESULT RealGetDevCaps(UINT_PTR device, MIDIINCAPSW* caps, UINT size) { return midiInGetDevCapsW(device, caps, size); }
MMRESULT RealOpen(HMIDIIN* handle, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  return midiInOpen(handle, device, callback, instance, flags);
}
MMRESULT RealGetId(HMIDIIN handle, UINT* device) { return midiInGetID(handle, device); }
const MidiInCalls kWinmmCalls = {RealNumDevs, RealGetDevCaps, RealOpen, midiInStart, midiInStop, midiInReset, midiInClose, RealGetId};
const MidiInCalls* gCalls = &kWinmmCalls;

std::atomic<void (*)(void*)> gChanged{nullptr};
std::atomic<void*> gChangedUser{nullptr};

void Changed() {
  if (void (*changed)(void*) = gChanged.load()) changed(gChangedUser.load());
}

void CALLBACK OnMidiIn(HMIDIIN handle, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  if (instance == 0) return;
  Listener* listener = reinterpret_cast<Listener*>(instance);
  if (listener->closing.load()) return;
  if (message == MIM_CLOSE) {  // not our close: the driver let the device go
    listener->lost.store(true);
    Changed();
    return;
  }
  if (message != MIM_DATA || listener->lost.load()) return;
  const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(param1 & 0xFF), static_cast<std::uint8_t>((param1 >> 8) & 0xFF),
                                 static_cast<std::uint8_t>((param1 >> 16) & 0xFF)};
  const int kind = bytes[0] & 0xF0;
  const std::size_t size = bytes[0] >= 0xF0 ? 1 : (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
  std::uint32_t packed = 0;
  if (!PackRawMidi(bytes, size, packed)) return;
  listener->callback(reinterpret_cast<MidiHandle>(handle), packed, listener->instance);
}

// The listener of each open handle, and the handles whose close failed (main thread
// only: open and close happen there).
std::map<MidiHandle, Listener*> gListeners;
std::vector<MidiHandle> gUnclosed;

int Count() { return static_cast<int>(gCalls->numDevs()); }

bool Name(int deviceId, std::string& name) {
  if (deviceId < 0) return false;
  MIDIINCAPSW caps{};
  if (gCalls->getDevCaps(static_cast<UINT_PTR>(deviceId), &caps, sizeof caps) != MMSYSERR_NOERROR) return false;
  name = Narrow(std::wstring_view(caps.szPname, wcsnlen(caps.szPname, MAXPNAMELEN)));
  return true;
}

HMIDIIN In(MidiHandle handle) { return reinterpret_cast<HMIDIIN>(handle); }

// Resets and closes; true once closed (the listener is then freed).
bool TryClose(MidiHandle handle) {
  const auto found = gListeners.find(handle);
  if (found != gListeners.end()) found->second->closing.store(true);
  gCalls->reset(In(handle));  // gives back any buffers, so the close can go through
  MMRESULT result = gCalls->close(In(handle));
  if (result == MIDIERR_STILLPLAYING) {
    gCalls->reset(In(handle));
    result = gCalls->close(In(handle));
  }
  if (result != MMSYSERR_NOERROR && result != MMSYSERR_INVALHANDLE) return false;
  if (found != gListeners.end()) {
    delete found->second;  // no callback runs after a close has returned
    gListeners.erase(found);
  }
  return true;
}

void CloseUnclosed() {
  std::vector<MidiHandle> still;
  for (MidiHandle handle : gUnclosed)
    if (!TryClose(handle)) still.push_back(handle);
  gUnclosed = std::move(still);
}

MidiOpenResult Open(int deviceId, MidiShortCallback callback, void* instance, MidiHandle& handle) {
  if (deviceId < 0 || callback == nullptr) return MidiOpenResult::Failed;
  CloseUnclosed();
  std::string name;
  Name(deviceId, name);
  Listener* listener = new Listener{callback, instance, std::move(name)};
  HMIDIIN in = nullptr;
  const MMRESULT result = gCalls->open(&in, static_cast<UINT>(deviceId), reinterpret_cast<DWORD_PTR>(OnMidiIn),
                                       reinterpret_cast<DWORD_PTR>(listener), CALLBACK_FUNCTION);
  if (result != MMSYSERR_NOERROR) {
    delete listener;
    // Another program (or another instance) has it open.
    return result == MMSYSERR_ALLOCATED ? MidiOpenResult::InUse : MidiOpenResult::Failed;
  }
  handle = reinterpret_cast<MidiHandle>(in);
  gListeners[handle] = listener;
  return MidiOpenResult::Opened;
}

void Start(MidiHandle handle) { gCalls->start(In(handle)); }
void Stop(MidiHandle handle) { gCalls->stop(In(handle)); }
void Reset(MidiHandle handle) { gCalls->reset(In(handle)); }

void Close(MidiHandle handle) {
  if (!TryClose(handle)) gUnclosed.push_back(handle);
  CloseUnclosed();
}

// winmm numbers inputs by position: when one is unplugged the later ones move down, and
// an open handle still answers its old number. The number counts only while the input
// there has the handle's name, and the handle is not lost.
int DeviceOf(MidiHandle handle) {
  UINT id = 0;
  if (gCalls->getId(In(handle), &id) != MMSYSERR_NOERROR || id >= gCalls->numDevs()) return -1;
  const auto found = gListeners.find(handle);
  std::string name;
  if (found == gListeners.end() || found->second->lost.load() || !Name(static_cast<int>(id), name) ||
      name != found->second->name)
    return -1;
  return static_cast<int>(id);
}

const MidiBackend kWinmm = {"winmm", Count, Name, Open, Start, Stop, Reset, Close, DeviceOf};

}  // namespace

void SetMidiInCalls(const MidiInCalls* calls) { gCalls = calls != nullptr ? calls : &kWinmmCalls; }

void MidiInputsLost() {
  for (auto& [handle, listener] : gListeners) listener->lost.store(true);
  Changed();
}

void SelectSystemMidi() { SetMidiBackend(&kWinmm); }
void CloseSystemMidi() {
  CloseUnclosed();
  SetMidiBackend(nullptr);
}
MidiFacility CurrentMidiFacility() { return MidiFacility::WindowsMidiServices; }
// winmm has no server that stops and comes back.
void SetMidiServerHandler(void (*)(MidiServerEvent, void*), void*) {}

void SetMidiDevicesChangedHandler(void (*changed)(void* user), void* user) {
  gChangedUser.store(user);
  gChanged.store(changed);
}

void NotifyMidiDevicesChanged() { Changed(); }

}  // namespace platform
