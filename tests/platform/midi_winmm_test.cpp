// MIDI input through winmm with winmm's calls of the test's own, which play the driver: a
// handle the driver closes, and every handle after the system slept or its devices changed,
// is opened again by the input's name at the next refresh, its held notes ended; the
// inputs the program closes itself are not taken for lost ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/note_state.h"
#include "platform/daw_port.h"
#include "platform/midi.h"
#include "platform/windows/midi_winmm.h"

namespace platform {
namespace {

struct Driver {
  std::vector<std::wstring> names = {L"Keys", L"Pads"};
  std::vector<std::string> calls;
  struct Open {
    HMIDIIN handle;
    UINT device;
    DWORD_PTR callback, instance;
  };
  std::vector<Open> open;
  int next = 0x100;
} gDriver;

UINT FakeNumDevs() { return static_cast<UINT>(gDriver.names.size()); }
MMRESULT FakeGetDevCaps(UINT_PTR device, MIDIINCAPSW* caps, UINT) {
  if (device >= gDriver.names.size()) return MMSYSERR_BADDEVICEID;
  *caps = {};
  wcsncpy(caps->szPname, gDriver.names[device].c_str(), MAXPNAMELEN - 1);
  return MMSYSERR_NOERROR;
}
MMRESULT FakeOpen(HMIDIIN* handle, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD) {
  *handle = reinterpret_cast<HMIDIIN>(static_cast<std::uintptr_t>(gDriver.next++));
  gDriver.open.push_back({*handle, device, callback, instance});
  gDriver.calls.push_back("open " + std::to_string(device));
  return MMSYSERR_NOERROR;
}
MMRESULT FakeNothing(HMIDIIN) { return MMSYSERR_NOERROR; }
const Driver::Open* Find(HMIDIIN handle) {
  for (const Driver::Open& open : gDriver.open)
    if (open.handle == handle) return &open;
  return nullptr;
}
void Deliver(const Driver::Open& open, UINT message, DWORD_PTR param) {
  reinterpret_cast<void(CALLBACK*)(HMIDIIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)>(open.callback)(open.handle, message,
                                                                                                  open.instance, param, 0);
}
MMRESULT FakeClose(HMIDIIN handle) {
  const Driver::Open* open = Find(handle);
  if (open == nullptr) return MMSYSERR_INVALHANDLE;
  gDriver.calls.push_back("close " + std::to_string(open->device));
  Deliver(*open, MIM_CLOSE, 0);  // as winmm does for a close asked for
  gDriver.open.erase(gDriver.open.begin() + (open - gDriver.open.data()));
  return MMSYSERR_NOERROR;
}
MMRESULT FakeGetId(HMIDIIN handle, UINT* device) {
  const Driver::Open* open = Find(handle);
  if (open == nullptr) return MMSYSERR_INVALHANDLE;
  *device = open->device;
  return MMSYSERR_NOERROR;
}
const MidiInCalls kFake = {FakeNumDevs, FakeGetDevCaps, FakeOpen, FakeNothing, FakeNothing, FakeNothing, FakeClose, FakeGetId};

int gChanges = 0;

struct WinmmInput : ::testing::Test {
  veltrano::NoteState state;
  void SetUp() override {
    gDriver = Driver{};
    gChanges = 0;
    SetMidiInCalls(&kFake);
    SelectSystemMidi();
    SetMidiDevicesChangedHandler([](void*) { ++gChanges; }, nullptr);
    veltrano::RescanDevices(state);
    ASSERT_EQ(gDriver.calls, (std::vector<std::string>{"open 0", "open 1"}));
    gDriver.calls.clear();
  }
  void TearDown() override {
    veltrano::CloseDevices(state);
    SetMidiDevicesChangedHandler(nullptr, nullptr);
    CloseSystemMidi();
    SetMidiInCalls(nullptr);
  }
  // Holds a note on the input the driver opened `at`.
  void Hold(size_t at, int note) {
    const auto handle = reinterpret_cast<MidiHandle>(gDriver.open[at].handle);
    veltrano::NoteOn(state.sources[handle][0], note);
  }
  size_t HeldNotes() const {
    size_t held = 0;
    for (const auto& [source, channels] : state.sources)
      for (const auto& [number, channel] : channels) held += channel.held.size();
    return held;
  }
};

TEST_F(WinmmInput, AHandleTheDriverClosedIsOpenedAgainByName) {
  Hold(0, 60);
  Hold(1, 64);
  Deliver(gDriver.open[0], MIM_CLOSE, 0);  // Keys went away and came back at once
  EXPECT_EQ(gChanges, 1);
  veltrano::RefreshDevices(state);
  EXPECT_EQ(gDriver.calls, (std::vector<std::string>{"close 0", "open 0"}));
  EXPECT_EQ(state.openHandles.size(), 2u);
  EXPECT_EQ(HeldNotes(), 1u);  // Keys' note ended, Pads' still held
}

TEST_F(WinmmInput, EveryInputIsOpenedAgainAfterSleepOrADeviceChange) {
  Hold(0, 60);
  MidiInputsLost();
  EXPECT_EQ(gChanges, 1);
  veltrano::RefreshDevices(state);
  EXPECT_EQ(gDriver.calls, (std::vector<std::string>{"close 0", "close 1", "open 0", "open 1"}));
  EXPECT_EQ(HeldNotes(), 0u);
  // Closes the program makes itself are not lost devices: no refresh is asked for.
  gChanges = 0;
  veltrano::SelectDevice(state, 1);
  EXPECT_EQ(gChanges, 0);
  EXPECT_EQ(state.openHandles.size(), 1u);
}

}  // namespace
}  // namespace platform
