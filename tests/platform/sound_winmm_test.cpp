// The built-in sound's Windows backend with winmm's MIDI output calls of the test's own:
// the mapper opened, every message passed on as it is, every note ended and the output
// closed at the end, and an output that does not open reported with winmm's reason.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sound.h"
#include "platform/windows/sound_winmm.h"

namespace platform {
namespace {

std::vector<std::string> gCalls;
MMRESULT gOpenResult = MMSYSERR_NOERROR;
HMIDIOUT const kHandle = reinterpret_cast<HMIDIOUT>(0x1234);

MMRESULT FakeOpen(HMIDIOUT* handle, UINT device) {
  gCalls.push_back("open " + std::to_string(device == MIDI_MAPPER ? -1 : static_cast<int>(device)));
  *handle = gOpenResult == MMSYSERR_NOERROR ? kHandle : nullptr;
  return gOpenResult;
}
MMRESULT FakeShort(HMIDIOUT handle, DWORD message) {
  char text[32];
  std::snprintf(text, sizeof text, "short %06lx%s", static_cast<unsigned long>(message), handle == kHandle ? "" : " (bad handle)");
  gCalls.push_back(text);
  return MMSYSERR_NOERROR;
}
MMRESULT FakeReset(HMIDIOUT) {
  gCalls.push_back("reset");
  return MMSYSERR_NOERROR;
}
MMRESULT FakeClose(HMIDIOUT) {
  gCalls.push_back("close");
  return MMSYSERR_NOERROR;
}
const MidiOutCalls kFake = {FakeOpen, FakeShort, FakeReset, FakeClose};

TEST(WinmmSound, MessagesGoToTheMapperAsTheyAre) {
  SetMidiOutCalls(&kFake);
  SelectSystemSound();
  gCalls.clear();
  gOpenResult = MMSYSERR_NOERROR;
  std::string why, what;
  ASSERT_TRUE(OpenSound({}, why, what)) << why;
  EXPECT_EQ(what, "the system's MIDI synthesizer (winmm)");
  SendSound(0x0000C0);    // the piano
  SendSound(0x603C90);    // C4 on
  SendSound(0x003C80);    // and off
  CloseSound();
  SendSound(0x604090);    // after the close: nothing
  EXPECT_EQ(gCalls, (std::vector<std::string>{"open -1", "short 0000c0", "short 603c90", "short 003c80", "reset", "close"}));

  gCalls.clear();
  gOpenResult = MMSYSERR_ALLOCATED;
  EXPECT_FALSE(OpenSound({}, why, what));
  EXPECT_NE(why.find("the system's MIDI synthesizer did not open: "), std::string::npos) << why;
  SendSound(0x603C90);
  CloseSound();
  EXPECT_EQ(gCalls, std::vector<std::string>{"open -1"});
  SetMidiOutCalls(nullptr);
  SetSoundBackend(nullptr);
}

}  // namespace
}  // namespace platform
