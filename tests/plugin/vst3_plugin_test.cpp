// The VST3 plug-in in a host of our own: note events through at their frames, the chord on
// the output parameters, state restored, bad state, restarts.
#include <gtest/gtest.h>

#include <random>

#include "plugin/plugin_model.h"
#include "tests/plugin/test_window.h"
#include "tests/plugin/vst3_host.h"

namespace veltrano {
namespace {

using test::NoteEvent;
using test::Vst3Host;

// Gives each test a freshly loaded and activated plug-in. The 65536 frames are the largest block
// that a test here sends.
struct Vst3Plugin : ::testing::Test {
  Vst3Host host;
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.Load(VELTRANO_VST3_PLUGIN, error)) << error;
    ASSERT_TRUE(host.Activate(48000, 65536));
  }
  // A failed block is reported but does not end the test, and the events that did come out are
  // still returned.
  std::vector<NoteEvent> Run(std::int32_t frames, const std::vector<NoteEvent>& in) {
    std::vector<NoteEvent> out;
    EXPECT_TRUE(host.Process(frames, in, &out));
    return out;
  }
};

TEST_F(Vst3Plugin, NotesPassThroughAtTheirFrames) {
  // The frames spread over the block and stay inside it: with 64 frames, i = 1 gives 2 and i = 23
  // gives 61; with 1 frame all are 0. Every third event is a note-off for a pitch that was never
  // started, and it must come through as well.
  for (std::int32_t frames : {1, 64, 512, 4096, 65536}) {
    std::vector<NoteEvent> in;
    for (int i = 0; i < 24; ++i)
      in.push_back({i * frames / 24, i % 3 != 2, i % 16, 30 + i * 3, 1 + i * 5});
    EXPECT_EQ(Run(frames, in), in) << frames << " frames";
  }
  // A block without frames or events must also succeed.
  Run(0, {});
}

TEST_F(Vst3Plugin, TheOutputParametersNameTheChord) {
  // E, G and C, with E lowest: the root is 0 (C), the bass is 64 % 12 = 4, and the chord is in
  // first inversion. The C comes on another channel, so notes must be gathered across channels.
  Run(256, {{0, true, 0, 64, 90}, {3, true, 0, 67, 90}, {5, true, 1, 72, 90}});
  const auto major = std::find(QualityNames().begin(), QualityNames().end(), "Major") - QualityNames().begin();
  std::map<std::string, double> outputs = host.Outputs();
  EXPECT_EQ(outputs["Root"], 0);
  EXPECT_EQ(outputs["Bass"], 4);
  EXPECT_EQ(outputs["Quality"], static_cast<double>(major));
  EXPECT_EQ(outputs["Inversion"], 1);
  EXPECT_EQ(outputs["Note count"], 3);
  // With all three released no chord is left, which the root reports as -1.
  Run(256, {{0, false, 0, 64, 0}, {0, false, 0, 67, 0}, {0, false, 1, 72, 0}});
  outputs = host.Outputs();
  EXPECT_EQ(outputs["Root"], -1);
  EXPECT_EQ(outputs["Note count"], 0);
}

// The value after `key` in a saved state, and the byte the framework separates with.
std::string SavedValue(const std::string& state, const std::string& key, char& separator) {
  for (char sep : {'\0', '\xff'}) {
    // The separator on both sides keeps a key from matching inside a longer name or a value.
    const std::string marker = std::string(1, sep) + key + std::string(1, sep);
    const size_t at = state.find(marker);
    if (at == std::string::npos) continue;
    separator = sep;
    const size_t start = at + marker.size();
    // If no closing separator follows, the count is huge and substr stops at the end of the state.
    return state.substr(start, state.find(sep, start) - start);
  }
  return "";
}

TEST_F(Vst3Plugin, StateIsRestoredExactlyAndBadStateGivesDefaults) {
  std::string saved;
  ASSERT_TRUE(host.SaveState(saved));
  char sep = 0;
  ASSERT_EQ(SavedValue(saved, "size", sep), "920x520");
  std::string other = saved;
  const std::string marker = std::string(1, sep) + "language" + std::string(1, sep);
  // Overwrites two characters in place, so it relies on the saved language being a two-letter
  // code.
  other.replace(other.find(marker) + marker.size(), 2, "zh");
  Vst3Host second;
  std::string error;
  ASSERT_TRUE(second.Load(VELTRANO_VST3_PLUGIN, error)) << error;
  ASSERT_TRUE(second.LoadState(other));
  std::string again;
  ASSERT_TRUE(second.SaveState(again));
  EXPECT_EQ(SavedValue(again, "language", sep), "zh");
  EXPECT_EQ(SavedValue(again, "size", sep), "920x520");

  // The fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 random(5);
  std::string noise(50000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  for (const std::string& damaged : {std::string(), saved.substr(0, saved.size() / 3), noise}) {
    // The result is not checked, since damaged state may be refused or accepted. What counts is
    // that every setting saved afterwards can be read.
    second.LoadState(damaged);
    ASSERT_TRUE(second.SaveState(again));
    for (const char* key : kStateKeys) {
      PluginSettings settings;
      EXPECT_TRUE(ReadSetting(settings, key, SavedValue(again, key, sep))) << key;
    }
  }
}

TEST_F(Vst3Plugin, SampleRateChangesAndRestartsClearTheNotes) {
  Run(256, {{0, true, 0, 60, 90}});
  EXPECT_EQ(host.Outputs()["Note count"], 1);
  host.Deactivate();
  ASSERT_TRUE(host.Activate(96000, 1024));
  // The earlier note 60 was never released, so a count of 1 and not 2 shows that the restart
  // dropped it. Frame 1023 is the last one of this block.
  Run(1024, {{1023, true, 0, 62, 90}});
  EXPECT_EQ(host.Outputs()["Note count"], 1);
}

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

}  // namespace
}  // namespace veltrano
