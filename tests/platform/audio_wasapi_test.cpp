// Sound inputs through WASAPI with the endpoint's calls of the test's own (Wine has no
// capture device): the endpoints listed beside the MIDI inputs, a 16-bit stereo stream of
// a chord mixed to mono and named as its notes, the endpoint's loss ending them, and
// "Default input" following the system's default.
#include <gtest/gtest.h>

#include <audioclient.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "input/audio_input.h"
#include "platform/audio_capture.h"
#include "platform/daw_port.h"
#include "platform/midi.h"
#include "platform/windows/audio_wasapi.h"

namespace platform {
namespace {

// An endpoint of the fake: a chord of three notes with harmonics, the lowest on the left
// channel and the others on the right, so that only their mix is the chord.
struct Endpoint {
  std::wstring id;
  double hz[3];
  std::atomic<int> packetsLeft{0};  // then the device is invalidated
  std::atomic<bool> started{false}, stopped{false};
  std::vector<std::int16_t> packet;  // 480 stereo frames of the chord
  double phase[3] = {0, 0, 0};
};
Endpoint gLine{L"{line}", {130.81, 329.63, 392.0}};  // C3 E4 G4
Endpoint gMic{L"{mic}", {220.0, 261.63, 329.63}};    // A3 C4 E4
std::atomic<Endpoint*> gDefault{nullptr};            // the system's default input
std::atomic<void (*)(bool)> gWatch{nullptr};

bool FakeList(std::vector<WasapiEndpoint>& endpoints) {
  endpoints = {{L"", kDefaultInputName}, {gLine.id, "Line In"}, {gMic.id, "Microphone"}};
  return true;
}
bool FakeStart(const std::wstring& id, WasapiFormat& format, void*& stream) {
  Endpoint* endpoint = id.empty() ? gDefault.load() : id == gLine.id ? &gLine : id == gMic.id ? &gMic : nullptr;
  if (endpoint == nullptr) return false;
  format = {2, 48000, 16, false};
  stream = endpoint;
  endpoint->started = true;
  endpoint->stopped = false;
  return true;
}
HRESULT FakeWait(void* stream, DWORD) {
  std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the engine's period
  return static_cast<Endpoint*>(stream)->packetsLeft.load() > 0 ? S_OK : AUDCLNT_E_DEVICE_INVALIDATED;
}
HRESULT FakePacket(void* stream, const BYTE*& data, UINT32& frames, bool& silent) {
  Endpoint& e = *static_cast<Endpoint*>(stream);
  if (e.packetsLeft.load() <= 0) return AUDCLNT_E_DEVICE_INVALIDATED;
  e.packet.resize(480 * 2);
  for (int f = 0; f < 480; ++f) {
    double v[3];
    for (int i = 0; i < 3; ++i) {
      e.phase[i] += 2 * 3.141592653589793 * e.hz[i] / 48000;
      v[i] = std::sin(e.phase[i]) + 0.4 * std::sin(2 * e.phase[i]) + 0.2 * std::sin(3 * e.phase[i]);
    }
    e.packet[static_cast<size_t>(2 * f)] = static_cast<std::int16_t>(9000 * v[0]);
    e.packet[static_cast<size_t>(2 * f + 1)] = static_cast<std::int16_t>(6000 * (v[1] + v[2]));
  }
  data = reinterpret_cast<const BYTE*>(e.packet.data());
  frames = 480;
  silent = false;
  return S_OK;
}
HRESULT FakeRelease(void* stream, UINT32) {
  --static_cast<Endpoint*>(stream)->packetsLeft;
  return S_OK;
}
void FakeStop(void* stream) { static_cast<Endpoint*>(stream)->stopped = true; }
void FakeWatch(void (*changed)(bool)) { gWatch.store(changed); }
const WasapiCalls kFake = {FakeList, FakeStart, FakeWait, FakePacket, FakeRelease, FakeStop, FakeWatch};

std::mutex gLock;
std::set<int> gSounding;
void Heard(MidiHandle, std::uint32_t message, void*) {
  std::lock_guard<std::mutex> lock(gLock);
  const int note = (message >> 8) & 0x7F;
  if ((message & 0xF0) == 0x90) gSounding.insert(note);
  else gSounding.erase(note);
}
std::set<int> PitchClasses() {
  std::lock_guard<std::mutex> lock(gLock);
  std::set<int> classes;
  for (int n : gSounding) classes.insert(n % 12);
  return classes;
}
bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 1000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return condition();
}

struct WasapiInput : ::testing::Test {
  void SetUp() override {
    SelectSystemAudioCapture();
    SetWasapiCalls(&kFake);
    SetMidiBackend(nullptr);
    SetExtraMidiInputs(&veltrano::AudioMidiInputs());
  }
  void TearDown() override {
    SetExtraMidiInputs(nullptr);
    SetWasapiCalls(nullptr);
    gDefault = nullptr;
  }
};

TEST_F(WasapiInput, AStereoChordIsNamedAndTheEndpointsLossEndsIt) {
  ASSERT_EQ(MidiInCount(), 3);
  std::string name;
  ASSERT_TRUE(MidiInName(0, name));
  EXPECT_EQ(name, "Audio: Default input");
  ASSERT_TRUE(MidiInName(1, name));
  EXPECT_EQ(name, "Audio: Line In");
  MidiHandle handle = 0;
  EXPECT_EQ(MidiInOpen(0, Heard, nullptr, handle), MidiOpenResult::Failed);  // no default input yet
  gLine.packetsLeft = 150;  // 1.5 s
  ASSERT_EQ(MidiInOpen(1, Heard, nullptr, handle), MidiOpenResult::Opened);
  MidiInStart(handle);
  EXPECT_TRUE(WaitFor([] { return PitchClasses() == std::set<int>{0, 4, 7}; })) << PitchClasses().size();
  EXPECT_EQ(MidiInDeviceOf(handle), 1);
  // The endpoint goes away: its notes end and it is no longer the input it was.
  EXPECT_TRUE(WaitFor([] { return gLine.packetsLeft.load() <= 0 && PitchClasses().empty(); }));
  EXPECT_TRUE(WaitFor([&] { return MidiInDeviceOf(handle) == -1; }));
  MidiInStop(handle);
  MidiInClose(handle);
  EXPECT_TRUE(gLine.stopped.load());
}

std::atomic<int> gDevicesChanged{0};
void DevicesChanged(void*) { ++gDevicesChanged; }

// "Default input" follows the system's default: when it moves, the open stream ends with
// its notes, the program is told its inputs changed, and the entry opened again (as the
// program's refresh does with an input that is no longer what it was) hears the new one.
TEST_F(WasapiInput, TheDefaultInputFollowsTheSystemsDefault) {
  SetMidiDevicesChangedHandler(DevicesChanged, nullptr);
  gDefault = &gLine;
  gLine.packetsLeft = 100000;
  gMic.packetsLeft = 100000;
  ASSERT_EQ(MidiInCount(), 3);
  ASSERT_NE(gWatch.load(), nullptr);  // the listing asked for the endpoints' changes
  MidiHandle handle = 0;
  ASSERT_EQ(MidiInOpen(0, Heard, nullptr, handle), MidiOpenResult::Opened);
  MidiInStart(handle);
  EXPECT_TRUE(WaitFor([] { return PitchClasses() == std::set<int>{0, 4, 7}; })) << PitchClasses().size();
  EXPECT_EQ(MidiInDeviceOf(handle), 0);
  // Another input comes: the program hears of it, and the open one stays as it is.
  const int before = gDevicesChanged.load();
  gWatch.load()(false);
  EXPECT_GT(gDevicesChanged.load(), before);
  EXPECT_EQ(MidiInDeviceOf(handle), 0);
  // The default moves to the microphone.
  gDefault = &gMic;
  gWatch.load()(true);
  EXPECT_GT(gDevicesChanged.load(), before + 1);
  EXPECT_TRUE(WaitFor([] { return PitchClasses().empty(); }));
  EXPECT_EQ(MidiInDeviceOf(handle), -1);
  MidiInStop(handle);
  MidiInClose(handle);
  EXPECT_TRUE(gLine.stopped.load());
  ASSERT_EQ(MidiInCount(), 3);
  ASSERT_EQ(MidiInOpen(0, Heard, nullptr, handle), MidiOpenResult::Opened);
  MidiInStart(handle);
  EXPECT_TRUE(WaitFor([] { return PitchClasses() == std::set<int>{9, 0, 4}; })) << PitchClasses().size();
  // An input opened by its own name stays with it when the default moves.
  MidiHandle line = 0;
  ASSERT_EQ(MidiInOpen(1, Heard, nullptr, line), MidiOpenResult::Opened);
  gDefault = &gLine;
  gWatch.load()(true);
  EXPECT_TRUE(WaitFor([&] { return MidiInDeviceOf(handle) == -1; }));
  EXPECT_EQ(MidiInDeviceOf(line), 1);
  MidiInStop(handle);
  MidiInClose(handle);
  MidiInClose(line);
  SetMidiDevicesChangedHandler(nullptr, nullptr);
}

}  // namespace
}  // namespace platform
