// A MIDI backend with chosen device names and failures, for the device rules.
#pragma once

#include <string>
#include <vector>

#include "platform/midi.h"

namespace veltrano::test {

struct FakeDevice {
  std::string name;
  bool capsFail = false;  // the name cannot be read
  bool openFails = false;
  bool inUse = false;  // another program holds it
};

struct FakeMidiLog {
  std::vector<FakeDevice> devices;
  std::vector<int> opened;             // device ids, in open order
  std::vector<std::string> calls;      // "start 3", "stop 3", ...
  std::vector<platform::MidiHandle> openHandles;
  platform::MidiShortCallback callback = nullptr;
  void* instance = nullptr;
  // Device numbers as winmm gives them: an open handle answers the number it was opened
  // with, whatever input is there now (else the fake follows its input by name).
  bool numbersStay = false;
};

// Installs the fake as the current backend; the log is reset.
FakeMidiLog& InstallFakeMidi(std::vector<FakeDevice> devices);
void UninstallFakeMidi();
// Handle the fake gave to device `deviceId` (open handles are 100 + id + 1000 * n).
platform::MidiHandle FakeHandleOf(int deviceId);

}  // namespace veltrano::test
