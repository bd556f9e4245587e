// Sound inputs through WASAPI with the endpoint's calls of the test's own (Wine has no
// capture device): the endpoints listed beside the MIDI inputs, a 16-bit stereo stream of
// a chord mixed to mono and named as its notes, and the endpoint's loss ending them.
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
#include "platform/midi.h"
#include "platform/windows/audio_wasapi.h"

namespace platform {
namespace {

struct Endpoint {
  std::atomic<int> packetsLeft{0};  // then the device is invalidated
  std::atomic<bool> started{false}, stopped{false};
  std::vector<std::int16_t> packet;  // 480 stereo frames of the chord
  double phase[3] = {0, 0, 0};
} gEndpoint;

bool FakeList(std::vector<WasapiEndpoint>& endpoints) {
  endpoints = {{L"", kDefaultInputName}, {L"{line}", "Line In"}};
  return true;
}
bool FakeStart(const std::wstring& id, WasapiFormat& format, void*& stream) {
  if (id != L"{line}") return false;
  format = {2, 48000, 16, false};
  stream = &gEndpoint;
  gEndpoint.started = true;
  return true;
}
HRESULT FakeWait(void*, DWORD) {
  std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the engine's period
  return gEndpoint.packetsLeft.load() > 0 ? S_OK : AUDCLNT_E_DEVICE_INVALIDATED;
}
HRESULT FakePacket(void*, const BYTE*& data, UINT32& frames, bool& silent) {
  if (gEndpoint.packetsLeft.load() <= 0) return AUDCLNT_E_DEVICE_INVALIDATED;
  // C3, E4, G4: the left channel the bass, the right the rest, so that only their mix is the chord.
  const double hz[3] = {130.81, 329.63, 392.0};
  gEndpoint.packet.resize(480 * 2);
  for (int f = 0; f < 480; ++f) {
    double v[3];
    for (int i = 0; i < 3; ++i) {
      gEndpoint.phase[i] += 2 * 3.141592653589793 * hz[i] / 48000;
      v[i] = std::sin(gEndpoint.phase[i]) + 0.4 * std::sin(2 * gEndpoint.phase[i]) + 0.2 * std::sin(3 * gEndpoint.phase[i]);
    }
    gEndpoint.packet[static_cast<size_t>(2 * f)] = static_cast<std::int16_t>(9000 * v[0]);
    gEndpoint.packet[static_cast<size_t>(2 * f + 1)] = static_cast<std::int16_t>(6000 * (v[1] + v[2]));
  }
  data = reinterpret_cast<const BYTE*>(gEndpoint.packet.data());
  frames = 480;
  silent = false;
  return S_OK;
}
HRESULT FakeRelease(void*, UINT32) {
  --gEndpoint.packetsLeft;
  return S_OK;
}
void FakeStop(void*) { gEndpoint.stopped = true; }
const WasapiCalls kFake = {FakeList, FakeStart, FakeWait, FakePacket, FakeRelease, FakeStop};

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

TEST(WasapiInput, AStereoChordIsNamedAndTheEndpointsLossEndsIt) {
  SelectSystemAudioCapture();
  SetWasapiCalls(&kFake);
  SetMidiBackend(nullptr);
  SetExtraMidiInputs(&veltrano::AudioMidiInputs());
  ASSERT_EQ(MidiInCount(), 2);
  std::string name;
  ASSERT_TRUE(MidiInName(0, name));
  EXPECT_EQ(name, "Audio: Default input");
  ASSERT_TRUE(MidiInName(1, name));
  EXPECT_EQ(name, "Audio: Line In");
  MidiHandle handle = 0;
  EXPECT_EQ(MidiInOpen(0, Heard, nullptr, handle), MidiOpenResult::Failed);  // the fake has no default stream
  gEndpoint.packetsLeft = 150;  // 1.5 s
  ASSERT_EQ(MidiInOpen(1, Heard, nullptr, handle), MidiOpenResult::Opened);
  MidiInStart(handle);
  EXPECT_TRUE(WaitFor([] { return PitchClasses() == std::set<int>{0, 4, 7}; })) << PitchClasses().size();
  EXPECT_EQ(MidiInDeviceOf(handle), 1);
  // The endpoint goes away: its notes end and it is no longer the input it was.
  EXPECT_TRUE(WaitFor([] { return gEndpoint.packetsLeft.load() <= 0 && PitchClasses().empty(); }));
  EXPECT_TRUE(WaitFor([&] { return MidiInDeviceOf(handle) == -1; }));
  MidiInStop(handle);
  MidiInClose(handle);
  EXPECT_TRUE(gEndpoint.stopped.load());
  SetExtraMidiInputs(nullptr);
  SetWasapiCalls(nullptr);
}

}  // namespace
}  // namespace platform
