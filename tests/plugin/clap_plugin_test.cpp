// The CLAP plug-in in a host of our own, in what only it carries: every MIDI message through
// unchanged, the pedal and all-notes-off, no allocation on the audio thread, and the UI in
// a window of the host (Linux: X11). The scenarios of both formats: format_plugin_test.cpp.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <random>
#include <set>

#include "engine/chord_analysis.h"
#include "engine/key_context.h"
#include "plugin/plugin_model.h"
#include "tests/plugin/clap_host.h"

#include "tests/plugin/test_window.h"

#ifndef _WIN32
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>

#include "tests/support/allocation_counter.h"
#endif

namespace veltrano {
namespace {

using test::ClapHost;
using test::MidiMessage;

MidiMessage Msg(std::uint32_t frame, std::uint8_t a, std::uint8_t b = 0, std::uint8_t c = 0) { return {frame, {a, b, c}}; }

struct ClapPlugin : ::testing::Test {
  ClapHost host;
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.Load(VELTRANO_CLAP_PLUGIN, error)) << error;
    ASSERT_TRUE(host.Activate(48000, 65536));
  }
  std::vector<MidiMessage> Run(std::uint32_t frames, const std::vector<MidiMessage>& in) {
    std::vector<MidiMessage> out;
    out.reserve(in.size() + 16);
    EXPECT_TRUE(host.Process(frames, in, &out));
    return out;
  }
  // The output parameters: root, bass, quality, inversion, note count (Harmony only, the
  // input after them, left out).
  std::vector<int> Facts() {
    std::vector<int> facts;
    for (double v : host.ParameterValues()) facts.push_back(static_cast<int>(v));
    facts.resize(std::min<size_t>(facts.size(), 5));
    return facts;
  }
};

TEST_F(ClapPlugin, EveryEventPassesThroughUnchangedAtItsFrame) {
  // Notes, controllers, pressure, bend, program change, clock, an undefined system byte,
  // a note with a data byte out of range, in blocks from 1 to 65,536 frames.
  const std::vector<MidiMessage> kinds = {Msg(0, 0x90, 60, 100), Msg(0, 0xB0, 64, 127), Msg(0, 0xE3, 0, 64),
                                          Msg(0, 0xC5, 7),       Msg(0, 0xD0, 33),      Msg(0, 0xA1, 60, 5),
                                          Msg(0, 0xF8),          Msg(0, 0xF4),          Msg(0, 0x80, 60, 0),
                                          Msg(0, 0x91, 200, 9),  Msg(0, 0xBF, 123, 0),  Msg(0, 0x3C, 1, 2)};
  for (std::uint32_t frames : {1u, 64u, 512u, 4096u, 65536u}) {
    std::vector<MidiMessage> in = kinds;
    for (size_t i = 0; i < in.size(); ++i) in[i].frame = static_cast<std::uint32_t>(i * frames / in.size());
    EXPECT_EQ(Run(frames, in), in) << frames << " frames";
  }
  // A full block of the most the framework takes in one block (512 events).
  std::vector<MidiMessage> many;
  for (std::uint32_t i = 0; i < 512; ++i) many.push_back(Msg(i, static_cast<std::uint8_t>(0x90 | (i % 16)), static_cast<std::uint8_t>(i % 128), 64));
  EXPECT_EQ(Run(1024, many), many);
  // A block of no frames, and an empty block, change nothing and crash nothing.
  Run(0, {});
  Run(512, {});
}

// The MIDI messages a VST3 host does not pass as such: the pedal, all-notes-off and reset
// (the note scenarios of both formats are in format_plugin_test.cpp).
TEST_F(ClapPlugin, ThePedalAllNotesOffAndResetAsTheProgramReadsThem) {
  ASSERT_EQ(host.ParameterNames(), (std::vector<std::string>{"Root", "Bass", "Quality", "Inversion", "Note count", "Harmony only"}));
  EXPECT_EQ(Facts(), (std::vector<int>{-1, -1, -1, -1, 0}));
  Run(256, {Msg(0, 0x90, 64, 90), Msg(1, 0x90, 67, 90), Msg(2, 0x90, 72, 90)});  // E G C: C/E
  const int major = static_cast<int>(std::find(QualityNames().begin(), QualityNames().end(), "Major") - QualityNames().begin());
  EXPECT_EQ(Facts(), (std::vector<int>{0, 4, major, 1, 3}));
  // The pedal on channel 1 keeps E when its key goes up; channel 2's all-notes-off
  // leaves channel 1 alone; lifting the pedal ends E.
  Run(256, {Msg(0, 0xB0, 64, 127), Msg(1, 0x80, 64, 0), Msg(2, 0xB1, 123, 0)});
  EXPECT_EQ(Facts()[4], 3);
  Run(256, {Msg(0, 0xB0, 64, 0)});
  EXPECT_EQ(Facts(), (std::vector<int>{-1, 7, -1, -1, 2}));  // G C: a perfect fourth, no chord
  Run(256, {Msg(0, 0x90, 67, 90), Msg(1, 0x80, 72, 0), Msg(1, 0x90, 74, 90)});  // G D: G5
  const int power = static_cast<int>(std::find(QualityNames().begin(), QualityNames().end(), "Power Chord") - QualityNames().begin());
  EXPECT_EQ(Facts(), (std::vector<int>{7, 7, power, 0, 2}));
  Run(256, {Msg(0, 0xFF)});  // reset: nothing sounds
  EXPECT_EQ(Facts(), (std::vector<int>{-1, -1, -1, -1, 0}));
  // All notes off with the pedal down: the pedal holds the note until it lifts.
  Run(256, {Msg(0, 0xB0, 64, 127), Msg(1, 0x90, 60, 90), Msg(2, 0xB0, 123, 0)});
  EXPECT_EQ(Facts()[4], 1);
  Run(256, {Msg(0, 0xB0, 64, 0)});
  EXPECT_EQ(Facts()[4], 0);
}

// The value saved under `key` in a saved state: the framework writes "key", a zero byte,
// the value and a zero byte ("" when the key is not there).
std::string SavedValue(const std::string& state, const std::string& key) {
  const std::string marker = key + std::string(1, '\0');
  const size_t at = state.find(std::string(1, '\0') + marker);
  if (at == std::string::npos) return "";
  const size_t start = at + 1 + marker.size();
  return state.substr(start, state.find('\0', start) - start);
}

#ifndef _WIN32
TEST_F(ClapPlugin, TheAudioThreadAllocatesNothing) {
  std::vector<MidiMessage> in, out;
  for (std::uint32_t i = 0; i < 500; ++i) in.push_back(Msg(i, static_cast<std::uint8_t>(i % 2 ? 0x80 : 0x90), static_cast<std::uint8_t>(36 + i % 60), 70));
  in.push_back(Msg(600, 0xB0, 64, 127));
  out.reserve(in.size() + 16);
  host.Process(1024, in, &out);  // the host's own buffers grow once
  for (int round = 0; round < 20; ++round) {
    out.clear();
    gAllocations = 0;
    tCounting = true;
    host.Process(1024, in, &out);
    host.Process(512, {}, &out);
    tCounting = false;
    EXPECT_EQ(gAllocations.load(), 0) << "round " << round;
  }
}

#endif

// The UI in a window of the host (X11 on a private X server; Win32 under Wine).
TEST(ClapPluginUi, ShowsTheChordInTheHostsWindowAndItsClicksChangeTheState) {
  test::TestWindow window(920, 520);
  ASSERT_TRUE(window.Ready());
  ClapHost host;
  std::string error;
  ASSERT_TRUE(host.Load(VELTRANO_CLAP_PLUGIN, error)) << error;
  ASSERT_TRUE(host.Activate(48000, 1024));
  std::uint32_t width = 0, height = 0;
  ASSERT_TRUE(host.OpenUi(window.Handle(), width, height));
  EXPECT_EQ(width, 920u);
  EXPECT_EQ(height, 520u);
  std::vector<MidiMessage> out;
  host.Process(256, {Msg(0, 0x90, 50, 90), Msg(0, 0x90, 53, 90), Msg(0, 0x90, 57, 90), Msg(0, 0x90, 60, 90)}, &out);
  const auto tick = [&] { host.RunTimers(); };
  // Drawn at the timers: the header bar dark, the page light.
  EXPECT_TRUE(window.Shows(tick, {{10, 10, 0x1b1b1b}, {460, 400, 0xf9f9f9}}, "clap-ui"));

  // A click on the key button steps from Auto to the key menu's first key; the state says so.
  window.Click(640, 41);
  std::string saved;
  bool stepped = false;
  for (int i = 0; i < 1500 && !stepped; ++i) {  // up to 30 s
    tick();
    stepped = host.SaveState(saved) && SavedValue(saved, "key") == KeyList().front().id;
    if (!stepped) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(stepped);
  // Low and wide: the strip.
  window.Resize(1000, 100);
  ASSERT_TRUE(host.ResizeUi(1000, 100));
  EXPECT_TRUE(window.Shows(tick, {{990, 5, 0x0e1116}, {990, 95, 0x0e1116}}, "clap-strip"));
  host.CloseUi();
}

// A window saved at another size opens at it: the UI asks the host for it once it is made,
// with no complaint from the framework's wrapper.
TEST(ClapPluginUi, AWindowSavedAtAnotherSizeReopensAtIt) {
  test::TestWindow window(920, 520);
  ASSERT_TRUE(window.Ready());
  std::string saved, error;
  {
    ClapHost first;
    ASSERT_TRUE(first.Load(VELTRANO_CLAP_PLUGIN, error)) << error;
    ASSERT_TRUE(first.SaveState(saved));
  }
  const size_t at = saved.find("920x520");
  ASSERT_NE(at, std::string::npos);
  saved.replace(at, 7, "640x100");
  ClapHost host;
  ASSERT_TRUE(host.Load(VELTRANO_CLAP_PLUGIN, error)) << error;
  ASSERT_TRUE(host.LoadState(saved));
  ASSERT_TRUE(host.Activate(48000, 1024));
  ::testing::internal::CaptureStderr();
  std::uint32_t width = 0, height = 0;
  const bool opened = host.OpenUi(window.Handle(), width, height);
  for (int i = 0; i < 500 && ClapHost::LastResizeRequest() != std::pair<std::uint32_t, std::uint32_t>{640, 100}; ++i) {
    host.RunTimers();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(opened);
  EXPECT_EQ(ClapHost::LastResizeRequest(), (std::pair<std::uint32_t, std::uint32_t>{640, 100}));
  EXPECT_EQ(printed.find("assertion"), std::string::npos) << printed;
#ifndef _WIN32
  // The view's window tells hosts that size an embedded window from its hints how small and
  // how large it may be.
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  ASSERT_TRUE(XQueryTree(display, static_cast<Window>(window.Handle()), &root, &parent, &children, &count) && count == 1);
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(display, children[0], &hints, &supplied));
  XFree(children);
  XCloseDisplay(display);
  EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
  EXPECT_EQ(std::make_pair(hints.min_width, hints.min_height), std::make_pair(kViewMinWidth, kViewMinHeight));
  EXPECT_EQ(std::make_pair(hints.max_width, hints.max_height), std::make_pair(kViewMaxWidth, kViewMaxHeight));
#endif
  host.CloseUi();
}

}  // namespace
}  // namespace veltrano
