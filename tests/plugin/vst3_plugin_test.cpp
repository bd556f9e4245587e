// The VST3 plug-in's editor in a window of a host of our own (the scenarios of both
// formats: format_plugin_test.cpp).
#include <gtest/gtest.h>

#include "plugin/plugin_model.h"
#include "tests/plugin/test_window.h"
#include "travesty/edit_controller.h"
#include "tests/plugin/vst3_host.h"

namespace veltrano {
namespace {

using test::Vst3Host;

// The editor view in a window of the host, with the chord that sounds.
TEST(Vst3PluginUi, ShowsTheChordInTheHostsWindow) {
  // Declared before the host, so it is destroyed after it: the view is gone before its parent
  // window, even when an assertion ends the test early.
  test::TestWindow window(920, 520);
  ASSERT_TRUE(window.Ready());
  Vst3Host host;
  std::string error;
  ASSERT_TRUE(host.Load(VELTRANO_VST3_PLUGIN, error)) << error;
  ASSERT_TRUE(host.Activate(48000, 1024));
  // G, B, D and F sound before the editor opens, so the view has a chord to show from the start.
  host.Process(256, {{0, true, 0, 55, 90}, {0, true, 0, 59, 90}, {0, true, 0, 62, 90}, {0, true, 0, 65, 90}}, nullptr);
  std::int32_t width = 0, height = 0;
  ASSERT_TRUE(host.OpenUi(window.Handle(), width, height));
  EXPECT_EQ(width, 920);
  EXPECT_EQ(height, 520);
  // The timers run on every attempt, because the view needs them to bring its picture up to date.
  EXPECT_TRUE(window.Shows([&] { host.RunTimers(); }, {{10, 10, 0x1b1b1b}, {460, 400, 0xf9f9f9}}, "vst3-ui"));
  host.CloseUi();
}

struct Vst3Plugin : ::testing::Test {
  Vst3Host host;
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.Load(VELTRANO_VST3_PLUGIN, error)) << error;
    ASSERT_TRUE(host.Activate(48000, 1024));
  }
};

// Every kind of MIDI message comes out as it went in, at its frame: controllers at the
// values that truncation used to lower, pitch bend at its top, channel pressure, program
// change and SysEx, mixed with notes in one block and in blocks of their own.
TEST_F(Vst3Plugin, EveryMidiMessageComesOutAsItWentIn) {
  std::vector<test::MidiBytes> sweep = {{0, {0x90, 60, 100}}};
  for (std::uint8_t value : {0, 1, 63, 64, 65, 100, 126, 127}) sweep.push_back({0, {0xB0, 1, value}});
  for (std::vector<std::uint8_t> bytes : std::vector<std::vector<std::uint8_t>>{
           {0xB3, 7, 65}, {0xD0, 64}, {0xD5, 127}, {0xA0, 60, 80}, {0xE0, 0, 0}, {0xE0, 0, 64}, {0xE0, 127, 127}, {0xE9, 1, 2},
           {0xC0, 5}, {0xCF, 127}, {0xF0, 0x7D, 1, 2, 3, 0xF7}, {0xF0, 0x7E, 0xF7},
           {0xF0, 0x7D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0xF7}, {0x80, 60, 0}})
    sweep.push_back({0, bytes});
  for (size_t i = 0; i < sweep.size(); ++i) sweep[i].frame = static_cast<std::int32_t>(i * 12);
  std::vector<test::MidiBytes> out;
  ASSERT_TRUE(host.ProcessMidi(512, sweep, out));
  EXPECT_EQ(out, sweep);
  // One message per block, at the block's first frame.
  std::vector<test::MidiBytes> one, each;
  for (test::MidiBytes message : sweep) {
    message.frame = 0;
    one.push_back(message);
    ASSERT_TRUE(host.ProcessMidi(64, {message}, each));
  }
  EXPECT_EQ(each, one);
  // Messages that arrive out of order in the host's lists come out in time order.
  out.clear();
  ASSERT_TRUE(host.ProcessMidi(256, {{200, {0x90, 64, 90}}, {100, {0xB0, 7, 100}}, {0, {0xE0, 127, 127}}, {100, {0xF0, 0x7D, 0xF7}}}, out));
  EXPECT_EQ(out, (std::vector<test::MidiBytes>{{0, {0xE0, 127, 127}}, {100, {0xF0, 0x7D, 0xF7}}, {100, {0xB0, 7, 100}}, {200, {0x90, 64, 90}}}));
}

// The host lists the plug-in's own parameters for automation and shows its values by
// name; the framework's MIDI parameters are hidden and not for automation.
TEST_F(Vst3Plugin, TheHostSeesOnlyThePluginsOwnParametersWithTheirValueNames) {
  std::vector<std::string> automatable, shown;
  for (const test::Vst3Parameter& parameter : host.Parameters()) {
    if (parameter.flags & V3_PARAM_CAN_AUTOMATE) automatable.push_back(parameter.title);
    if (!(parameter.flags & V3_PARAM_IS_HIDDEN)) shown.push_back(parameter.title);
  }
  EXPECT_EQ(automatable, std::vector<std::string>{"Harmony only"});
  EXPECT_EQ(shown.size(), 6u);
  EXPECT_EQ(host.ValueText("Root", 9), "A");
  EXPECT_EQ(host.ValueText("Root", -1), "none");
  EXPECT_EQ(host.ValueText("Quality", 3), QualityNames()[3]);
  EXPECT_EQ(host.ValueText("Inversion", 1), "1st inversion");
}

}  // namespace
}  // namespace veltrano
