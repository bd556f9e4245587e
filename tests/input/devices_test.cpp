#include <gtest/gtest.h>

#include "input/note_state.h"
#include "platform/app_messages.h"
#include "tests/input/fake_midi.h"

namespace veltrano {
namespace {

using test::FakeDevice;
using test::FakeMidiLog;

struct DevicesTest : ::testing::Test {
  NoteState state;
  int changes = 0;
  void SetUp() override { state.onChanged = [this] { ++changes; }; }
  void TearDown() override {
    CloseDevices(state);
    test::UninstallFakeMidi();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& d : state.devices) names.push_back(d.name);
    return names;
  }
};

TEST_F(DevicesTest, NameRules) {
  EXPECT_TRUE(IsNetworkSessionName("Network Session 1"));
  EXPECT_TRUE(IsNetworkSessionName("Session 1 (RTP)"));
  EXPECT_TRUE(IsNetworkSessionName("my NETWORK SESSION"));
  EXPECT_FALSE(IsNetworkSessionName("Session 2"));
  EXPECT_TRUE(IsOwnPortName("Veltrano MIDI In"));
  EXPECT_TRUE(IsOwnPortName("loopMIDI VELTRANO MIDI-In 2"));
  EXPECT_FALSE(IsOwnPortName("Veltrano"));
  EXPECT_FALSE(IsOwnPortName("MIDI In"));
  EXPECT_FALSE(IsOwnPortName("Veltr\xC3\xA1no MIDI In"));  // only ASCII letters are lowered
}

TEST_F(DevicesTest, NetworkSessionsAreNeverListed) {
  FakeMidiLog& log = test::InstallFakeMidi({{"USB Keyboard"}, {"Network Session 1"}, {"Session 1 (RTP)"}});
  RescanDevices(state);
  EXPECT_EQ(Names(), std::vector<std::string>{"USB Keyboard"});
  EXPECT_EQ(log.opened, std::vector<int>{0});
  EXPECT_EQ(state.sources.size(), 1u);
  EXPECT_FALSE(HasLoopbackPort(state));
}

TEST_F(DevicesTest, UnreadableAndUnopenableDevices) {
  FakeMidiLog& log = test::InstallFakeMidi({{"A", true}, {"B", false, true}, {"C"}});
  std::vector<std::string> failed;
  state.onOpenFailed = [&](const std::string& name, bool inUse) { failed.push_back(name + (inUse ? " in use" : "")); };
  RescanDevices(state);
  EXPECT_EQ(failed, std::vector<std::string>{"B"});  // said, not silent
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(log.opened, std::vector<int>{2});  // B failed, C still opened
  EXPECT_EQ(state.openHandles.size(), 1u);
  SelectDevice(state, 0);  // B alone: nothing open, still selected
  EXPECT_EQ(state.selectedIndex, 0);
  EXPECT_TRUE(state.openHandles.empty());
  EXPECT_EQ(SelectedDeviceName(state), "B");
}

TEST_F(DevicesTest, AnInputAnotherProgramHoldsIsMarked) {
  FakeMidiLog& log = test::InstallFakeMidi({{"Piano"}, {"Pads"}});
  log.devices[1].inUse = true;
  std::vector<std::string> failed;
  state.onOpenFailed = [&](const std::string& name, bool inUse) { failed.push_back(name + (inUse ? " in use" : "")); };
  RescanDevices(state);
  EXPECT_EQ(failed, std::vector<std::string>{"Pads in use"});
  EXPECT_FALSE(state.devices[0].inUse);
  EXPECT_TRUE(state.devices[1].inUse);
  log.devices[1].inUse = false;  // the other program let it go
  RefreshDevices(state);
  EXPECT_FALSE(state.devices[1].inUse);
  EXPECT_EQ(state.openHandles.size(), 2u);
}

// winmm numbers inputs by position and an open handle keeps answering its old number:
// after an unplug, the handle of the input that went must not pass for the one now there.
TEST_F(DevicesTest, UnplugWithShiftingNumbersReopensByName) {
  FakeMidiLog& log = test::InstallFakeMidi({{"A"}, {"B"}, {"B"}});
  log.numbersStay = true;
  RescanDevices(state);
  ASSERT_EQ(state.openHandles.size(), 3u);
  const platform::MidiHandle lastB = test::FakeHandleOf(2);
  ApplyMidiMessage(state, 0x90 | 64 << 8 | 100 << 16, lastB);
  log.calls.clear();
  log.devices = {{"B"}, {"B"}};  // A unplugged: the Bs move down to 0 and 1
  RefreshDevices(state);
  // Nothing answers as the input it is not: every handle whose number now names another
  // input (by name and occurrence) is closed, and the inputs open at their new numbers.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"stop 0", "reset 0", "close 0", "stop 1", "reset 1", "close 1", "stop 2",
                                                 "reset 2", "close 2", "start 0", "start 1"}));
  EXPECT_EQ(state.openHandles.size(), 2u);
  EXPECT_TRUE(CurrentNotes(state).empty());  // the moved input's note ended with its old handle
  for (platform::MidiHandle handle : state.openHandles) EXPECT_NE(handle, lastB);
  // Then a plug at the end: the Bs keep their numbers and their handles.
  log.calls.clear();
  log.devices = {{"B"}, {"B"}, {"C"}};
  RefreshDevices(state);
  EXPECT_EQ(log.calls, std::vector<std::string>{"start 2"});
}

TEST_F(DevicesTest, DawPortEntryHidesOwnPorts) {
  test::InstallFakeMidi({{"Piano"}, {"Veltrano MIDI In"}});
  state.dawPortAvailable = true;
  RescanDevices(state);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Piano", "Veltrano MIDI In"}));
  EXPECT_EQ(state.devices.back().deviceId, -1);
  EXPECT_TRUE(HasLoopbackPort(state));
  EXPECT_TRUE(state.dawSourceEnabled);
}

TEST_F(DevicesTest, LoopbackIsChosenOnceWithoutTheDawPort) {
  FakeMidiLog& log = test::InstallFakeMidi({{"Piano"}, {"Veltrano MIDI-In"}});
  RescanDevices(state);
  EXPECT_EQ(state.selectedIndex, 1);
  EXPECT_TRUE(state.autoSelectedLoopback);
  EXPECT_EQ(log.opened, std::vector<int>{1});
  SelectDevice(state, -1);
  RescanDevices(state);
  EXPECT_EQ(state.selectedIndex, -1);
  EXPECT_EQ(state.openHandles.size(), 2u);
}

TEST_F(DevicesTest, ChoiceFollowsTheNameAcrossRenumbering) {
  FakeMidiLog& log = test::InstallFakeMidi({{"A"}, {"B"}, {"Keys"}});
  RescanDevices(state);
  SelectDevice(state, 2);
  log.devices = {{"B"}, {"Keys"}};
  RescanDevices(state);
  EXPECT_EQ(state.selectedIndex, 1);
  EXPECT_EQ(state.devices[1].deviceId, 1);
  EXPECT_EQ(state.openHandles.size(), 1u);
  // Two inputs of the chosen name: the same one by its order among them, whatever its number.
  log.devices = {{"Keys"}, {"Keys"}};
  RescanDevices(state);
  EXPECT_EQ(state.selectedIndex, 0);
  log.devices = {{"Keys"}, {"X"}, {"Keys"}};
  RescanDevices(state);
  SelectDevice(state, 2);  // the second Keys
  log.devices = {{"Keys"}, {"Keys"}};
  RescanDevices(state);
  EXPECT_EQ(state.selectedIndex, 1);
  log.devices = {{"Keys"}};
  RescanDevices(state);
  EXPECT_EQ(state.selectedIndex, 0);  // that one is gone: the first of that name
  log.devices = {{"Other"}};
  RescanDevices(state);
  EXPECT_EQ(state.selectedIndex, -1);
  EXPECT_EQ(state.openHandles.size(), 1u);
}

TEST_F(DevicesTest, DawEntryAloneAndHardwareAlone) {
  test::InstallFakeMidi({{"Piano"}});
  state.dawPortAvailable = true;
  RescanDevices(state);
  SelectDevice(state, 1);  // the DAW port's entry
  EXPECT_TRUE(state.openHandles.empty());
  EXPECT_TRUE(state.dawSourceEnabled);
  ApplyMidiMessage(state, 0x90 | 60 << 8 | 100 << 16, 0);
  EXPECT_EQ(CurrentNotes(state), std::set<int>{60});
  SelectDevice(state, 0);  // hardware alone: DAW messages dropped
  EXPECT_FALSE(state.dawSourceEnabled);
  ApplyMidiMessage(state, 0x90 | 62 << 8 | 100 << 16, 0);
  EXPECT_TRUE(CurrentNotes(state).empty());
  const platform::MidiHandle piano = test::FakeHandleOf(0);
  ApplyMidiMessage(state, 0x90 | 64 << 8 | 100 << 16, piano);
  EXPECT_EQ(CurrentNotes(state), std::set<int>{64});
}

TEST_F(DevicesTest, ChoosingOrRescanningClearsNotesAndCloseOrder) {
  FakeMidiLog& log = test::InstallFakeMidi({{"Piano"}});
  RescanDevices(state);
  TypingNoteOn(state, 72);
  ApplyMidiMessage(state, 0x90 | 60 << 8 | 100 << 16, test::FakeHandleOf(0));
  ASSERT_EQ(CurrentNotes(state).size(), 2u);
  log.calls.clear();
  RescanDevices(state);  // the user's rescan reselects
  EXPECT_TRUE(CurrentNotes(state).empty());
  EXPECT_EQ(log.calls, (std::vector<std::string>{"stop 0", "reset 0", "close 0", "start 0"}));
  ApplyMidiMessage(state, 0x90 | 60 << 8 | 100 << 16, test::FakeHandleOf(0));
  SelectDevice(state, -1);  // and so does a choice from the menu
  EXPECT_TRUE(CurrentNotes(state).empty());
}

// Rescans the program starts by itself keep the notes of every input that stays open.
TEST_F(DevicesTest, AutomaticRescansKeepTheNotesOfInputsThatStay) {
  FakeMidiLog& log = test::InstallFakeMidi({{"A"}, {"B"}});
  RescanDevices(state);
  const platform::MidiHandle a = test::FakeHandleOf(0), b = test::FakeHandleOf(1);
  TypingNoteOn(state, 72);
  ApplyMidiMessage(state, 0xB0 | 64 << 8 | 127 << 16, a);  // A's pedal down
  ApplyMidiMessage(state, 0x90 | 60 << 8 | 100 << 16, a);
  ApplyMidiMessage(state, 0x90 | 64 << 8 | 100 << 16, b);
  ApplyMidiMessage(state, 0x80 | 60 << 8, a);  // sustained by A's pedal
  log.calls.clear();

  // C is plugged in before A: A is renumbered, nothing is closed, C is opened.
  log.devices = {{"C"}, {"A"}, {"B"}};
  RefreshDevices(state);
  EXPECT_EQ(log.calls, std::vector<std::string>{"start 0"});
  EXPECT_EQ(CurrentNotes(state), (std::set<int>{60, 64, 72}));
  EXPECT_TRUE(IsSustainActive(state));
  ApplyMidiMessage(state, 0xB0 | 64 << 8, a);  // A's pedal up ends its sustained note
  EXPECT_EQ(CurrentNotes(state), (std::set<int>{64, 72}));

  // The DAW port becomes ready: B keeps its note, the port's entry is heard.
  SetDawPortAvailable(state, true);
  EXPECT_EQ(CurrentNotes(state), (std::set<int>{64, 72}));
  EXPECT_TRUE(state.dawSourceEnabled);
  ApplyMidiMessage(state, 0x90 | 48 << 8 | 100 << 16, 0);
  EXPECT_EQ(CurrentNotes(state), (std::set<int>{48, 64, 72}));

  // B goes away: only B's note ends, and its handle is closed.
  log.calls.clear();
  log.devices = {{"C"}, {"A"}};
  RefreshDevices(state);
  EXPECT_EQ(CurrentNotes(state), (std::set<int>{48, 72}));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"stop 1", "reset 1", "close 1"}));
  EXPECT_EQ(state.openHandles.size(), 2u);
  EXPECT_EQ(state.sources.count(b), 0u);
}

TEST_F(DevicesTest, AutomaticRescansFollowTheChoice) {
  FakeMidiLog& log = test::InstallFakeMidi({{"A"}, {"B"}});
  state.dawPortAvailable = true;
  RescanDevices(state);
  SelectDevice(state, 1);  // B alone
  const platform::MidiHandle b = test::FakeHandleOf(1);
  ApplyMidiMessage(state, 0x90 | 62 << 8 | 100 << 16, b);
  log.devices = {{"X"}, {"B"}, {"A"}};
  RefreshDevices(state);  // B stays chosen and keeps its note; nothing else opens
  EXPECT_EQ(SelectedDeviceName(state), "B");
  EXPECT_EQ(state.openHandles, std::vector<platform::MidiHandle>{b});
  EXPECT_FALSE(state.dawSourceEnabled);
  EXPECT_EQ(CurrentNotes(state), std::set<int>{62});
  log.devices = {{"X"}, {"A"}};
  RefreshDevices(state);  // B is gone: every input opens, B's note ends
  EXPECT_EQ(state.selectedIndex, -1);
  EXPECT_EQ(state.openHandles.size(), 2u);
  EXPECT_TRUE(state.dawSourceEnabled);
  EXPECT_TRUE(CurrentNotes(state).empty());
  log.devices = {};
  state.dawPortAvailable = false;
  RefreshDevices(state);  // nothing listed: everything closes
  EXPECT_TRUE(state.openHandles.empty());
  EXPECT_FALSE(state.dawSourceEnabled);
}

TEST_F(DevicesTest, NoDevices) {
  test::InstallFakeMidi({});
  TypingNoteOn(state, 60);
  RescanDevices(state);
  EXPECT_TRUE(state.devices.empty());
  EXPECT_EQ(SelectedDeviceName(state), "");
  EXPECT_EQ(CurrentNotes(state), std::set<int>{60});  // an empty list does not clear
  EXPECT_FALSE(HasLoopbackPort(state));
}

TEST_F(DevicesTest, CallbackPostsOnlyWithANotifyWindow) {
  FakeMidiLog& log = test::InstallFakeMidi({{"Piano"}});
  RescanDevices(state);
  platform::AppMessage message{};
  while (platform::TakeAppMessage(message)) {
  }
  log.callback(test::FakeHandleOf(0), 0x90 | 60 << 8 | 1 << 16, log.instance);
  EXPECT_FALSE(platform::TakeAppMessage(message));
  int window = 0;
  state.notifyWindow = reinterpret_cast<platform::Window*>(&window);
  log.callback(test::FakeHandleOf(0), 0x90 | 60 << 8 | 1 << 16, log.instance);
  ASSERT_TRUE(platform::TakeAppMessage(message));
  EXPECT_EQ(message.message, platform::MsgMidiShortMessage);
  EXPECT_EQ(message.wParam, 0x90u | 60u << 8 | 1u << 16);
  EXPECT_EQ(static_cast<platform::MidiHandle>(message.lParam), test::FakeHandleOf(0));
  state.notifyWindow = nullptr;
}

}  // namespace
}  // namespace veltrano
