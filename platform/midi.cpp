// Dispatch of the MIDI input calls to the chosen backend, and the no-device backend.
#include "platform/midi.h"

#include <atomic>

namespace platform {
namespace {

// Forwards each MIDI input call to the function table that gBackend points to. The functions here
// fill the fallback table, so callers need no null check: it counts no devices, fails to open and
// ignores handles. A handle does not record its backend, so one opened through a table must be
// closed before another table is installed.
int NoneCount() { return 0; }
bool NoneName(int, std::string&) { return false; }
MidiOpenResult NoneOpen(int, MidiShortCallback, void*, MidiHandle&) { return MidiOpenResult::Failed; }
void NoneHandle(MidiHandle) {}
int NoneDeviceOf(MidiHandle) { return -1; }

const MidiBackend kNoBackend = {"none",     NoneCount,  NoneName,   NoneOpen,    NoneHandle,
                                NoneHandle, NoneHandle, NoneHandle, NoneDeviceOf};
// Atomic, so one thread can install a table while another makes a call.
std::atomic<const MidiBackend*> gBackend{&kNoBackend};

const MidiBackend& CurrentMidiBackend() { return *gBackend.load(); }

}  // namespace

// Keeps the pointer, not a copy: the table must outlive its use.
void SetMidiBackend(const MidiBackend* backend) { gBackend.store(backend ? backend : &kNoBackend); }

int MidiInCount() { return CurrentMidiBackend().count(); }
bool MidiInName(int deviceId, std::string& name) { return CurrentMidiBackend().deviceName(deviceId, name); }
MidiOpenResult MidiInOpen(int deviceId, MidiShortCallback callback, void* instance, MidiHandle& handle) {
  return CurrentMidiBackend().open(deviceId, callback, instance, handle);
}
void MidiInStart(MidiHandle handle) { CurrentMidiBackend().start(handle); }
void MidiInStop(MidiHandle handle) { CurrentMidiBackend().stop(handle); }
void MidiInReset(MidiHandle handle) { CurrentMidiBackend().reset(handle); }
void MidiInClose(MidiHandle handle) { CurrentMidiBackend().close(handle); }
int MidiInDeviceOf(MidiHandle handle) { return CurrentMidiBackend().deviceOf(handle); }

}  // namespace platform
