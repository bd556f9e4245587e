// Dispatch of the MIDI input calls to the chosen backend, and the no-device backend.
#include "platform/midi.h"

#include <atomic>
#include <mutex>
#include <set>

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

// The extra inputs come after the backend's, numbered from its count at the last listing;
// their handles are remembered so that each call goes to the table that made the handle.
std::atomic<const MidiBackend*> gExtra{&kNoBackend};
std::atomic<int> gSystemCount{0};
std::mutex gHandlesLock;
std::set<MidiHandle> gExtraHandles;

const MidiBackend& CurrentMidiBackend() { return *gBackend.load(); }

const MidiBackend& TableOf(MidiHandle handle) {
  std::lock_guard<std::mutex> lock(gHandlesLock);
  return gExtraHandles.count(handle) ? *gExtra.load() : CurrentMidiBackend();
}

}  // namespace

void SetMidiBackend(const MidiBackend* backend) { gBackend.store(backend ? backend : &kNoBackend); }
void SetExtraMidiInputs(const MidiBackend* inputs) { gExtra.store(inputs ? inputs : &kNoBackend); }

int MidiInCount() {
  const int system = CurrentMidiBackend().count();
  gSystemCount.store(system);
  return system + gExtra.load()->count();
}
bool MidiInName(int deviceId, std::string& name) {
  const int system = gSystemCount.load();
  return deviceId < system ? CurrentMidiBackend().deviceName(deviceId, name) : gExtra.load()->deviceName(deviceId - system, name);
}
MidiOpenResult MidiInOpen(int deviceId, MidiShortCallback callback, void* instance, MidiHandle& handle) {
  const int system = gSystemCount.load();
  if (deviceId < system) return CurrentMidiBackend().open(deviceId, callback, instance, handle);
  const MidiOpenResult result = gExtra.load()->open(deviceId - system, callback, instance, handle);
  if (result == MidiOpenResult::Opened) {
    std::lock_guard<std::mutex> lock(gHandlesLock);
    gExtraHandles.insert(handle);
  }
  return result;
}
void MidiInStart(MidiHandle handle) { TableOf(handle).start(handle); }
void MidiInStop(MidiHandle handle) { TableOf(handle).stop(handle); }
void MidiInReset(MidiHandle handle) { TableOf(handle).reset(handle); }
void MidiInClose(MidiHandle handle) {
  TableOf(handle).close(handle);
  std::lock_guard<std::mutex> lock(gHandlesLock);
  gExtraHandles.erase(handle);
}
int MidiInDeviceOf(MidiHandle handle) {
  const MidiBackend& table = TableOf(handle);
  const int id = table.deviceOf(handle);
  return &table == &CurrentMidiBackend() || id < 0 ? id : id + gSystemCount.load();
}

}  // namespace platform
