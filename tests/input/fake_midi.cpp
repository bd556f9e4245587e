#include "tests/input/fake_midi.h"

#include <algorithm>

namespace veltrano::test {
namespace {

FakeMidiLog gLog;
int gOpenCount = 0;

int Count() { return static_cast<int>(gLog.devices.size()); }
bool Name(int id, std::string& name) {
  if (id < 0 || id >= Count() || gLog.devices[static_cast<size_t>(id)].capsFail) return false;
  name = gLog.devices[static_cast<size_t>(id)].name;
  return true;
}
bool Open(int id, platform::MidiShortCallback callback, void* instance, platform::MidiHandle& handle) {
  if (id < 0 || id >= Count() || gLog.devices[static_cast<size_t>(id)].openFails) return false;
  handle = static_cast<platform::MidiHandle>(100 + id + 1000 * ++gOpenCount);
  gLog.opened.push_back(id);
  gLog.openHandles.push_back(handle);
  gLog.callback = callback;
  gLog.instance = instance;
  return true;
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
}

const platform::MidiBackend kFake = {"fake", Count, Name, Open, Start, Stop, Reset, Close};

}  // namespace

FakeMidiLog& InstallFakeMidi(std::vector<FakeDevice> devices) {
  gLog = FakeMidiLog{};
  gLog.devices = std::move(devices);
  platform::SetMidiBackend(&kFake);
  return gLog;
}

void UninstallFakeMidi() { platform::SetMidiBackend(nullptr); }

platform::MidiHandle FakeHandleOf(int deviceId) {
  for (platform::MidiHandle h : gLog.openHandles)
    if (IdOf(h) == deviceId) return h;
  return 0;
}

}  // namespace veltrano::test
