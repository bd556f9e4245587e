/*
 * Stands in for the system's MIDI input with a table of functions working on one shared log.
 * Installing clears the log, loads the devices and registers the table; the code under test then
 * opens and closes devices through it, while the test reads the log or edits the device list in
 * place.
 */
#include "tests/input/fake_midi.h"

#include <algorithm>
#include <map>

namespace veltrano::test {
namespace {

FakeMidiLog gLog;
// Not reset on install, so a handle from an earlier test is not given out again.
int gOpenCount = 0;
std::map<platform::MidiHandle, std::string> gOpenNames;  // an open handle's device, by name

int Count() { return static_cast<int>(gLog.devices.size()); }
bool Name(int id, std::string& name) {
  if (id < 0 || id >= Count() || gLog.devices[static_cast<size_t>(id)].capsFail) return false;
  name = gLog.devices[static_cast<size_t>(id)].name;
  return true;
}
platform::MidiOpenResult Open(int id, platform::MidiShortCallback callback, void* instance, platform::MidiHandle& handle) {
  if (id < 0 || id >= Count() || gLog.devices[static_cast<size_t>(id)].openFails) return platform::MidiOpenResult::Failed;
  if (gLog.devices[static_cast<size_t>(id)].inUse) return platform::MidiOpenResult::InUse;
  // Device 3 as the second open gets 100 + 3 + 2000 = 2103, and IdOf returns 2103 % 1000 - 100 =
  // 3. This holds for ids below 900.
  handle = static_cast<platform::MidiHandle>(100 + id + 1000 * ++gOpenCount);
  gLog.opened.push_back(id);
  gLog.openHandles.push_back(handle);
  gOpenNames[handle] = gLog.devices[static_cast<size_t>(id)].name;
  gLog.callback = callback;
  gLog.instance = instance;
  return platform::MidiOpenResult::Opened;
}
int IdOf(platform::MidiHandle handle) { return static_cast<int>((handle % 1000) - 100); }
void Record(const char* what, platform::MidiHandle handle) {
  gLog.calls.push_back(std::string(what) + " " + std::to_string(IdOf(handle)));
}
void Start(platform::MidiHandle h) { Record("start", h); }
void Stop(platform::MidiHandle h) { Record("stop", h); }
void Reset(platform::MidiHandle h) { Record("reset", h); }
void Close(platform::MidiHandle h) {
  Record("close", h);
  gLog.openHandles.erase(std::remove(gLog.openHandles.begin(), gLog.openHandles.end(), h), gLog.openHandles.end());
  gOpenNames.erase(h);
}
// Devices are told apart by name: a test removes or inserts entries of `devices`.
int DeviceOf(platform::MidiHandle h) {
  const auto found = gOpenNames.find(h);
  if (found == gOpenNames.end()) return -1;
  // By number, a handle may now answer for another input, or -1 once the list is shorter than its
  // id.
  if (gLog.numbersStay) return IdOf(h) < Count() ? IdOf(h) : -1;
  // The first match wins, so devices that share a name all resolve to the lowest id.
  for (int id = 0; id < Count(); ++id)
    if (gLog.devices[static_cast<size_t>(id)].name == found->second) return id;
  return -1;
}

const platform::MidiBackend kFake = {"fake", Count, Name, Open, Start, Stop, Reset, Close, DeviceOf};

}  // namespace

FakeMidiLog& InstallFakeMidi(std::vector<FakeDevice> devices) {
  gLog = FakeMidiLog{};
  gOpenNames.clear();
  gLog.devices = std::move(devices);
  platform::SetMidiBackend(&kFake);
  return gLog;
}

void UninstallFakeMidi() { platform::SetMidiBackend(nullptr); }

platform::MidiHandle FakeHandleOf(int deviceId) {
  // Open order decides when a device is open twice; 0 means none, since Open's handles start above
  // 1000.
  for (platform::MidiHandle h : gLog.openHandles)
    if (IdOf(h) == deviceId) return h;
  return 0;
}

}  // namespace veltrano::test
