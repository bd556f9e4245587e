// The CLAP and VST3 plug-ins in hosts of our own, one table of scenarios over both formats:
// notes through at their frames, the chord on the output parameters as the program names
// it, state restored exactly with bad state giving defaults, and restarts that clear the
// notes. What one format alone carries (CLAP's other MIDI messages, its audio thread, each
// UI) is in clap_plugin_test.cpp and vst3_plugin_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>

#include "engine/chord_analysis.h"
#include "plugin/plugin_model.h"
#include "tests/plugin/clap_host.h"
#include "tests/plugin/vst3_host.h"
#ifdef VELTRANO_RELOAD_HOST
#include "tests/e2e/gui_session.h"
#include "tests/support/process.h"
#endif

namespace veltrano {
namespace {

using test::NoteEvent;

// What the scenarios ask of a host, whatever the format.
class FormatHost {
 public:
  virtual ~FormatHost() = default;
  virtual bool Load(std::string& error) = 0;
  virtual bool Activate(double sampleRate, std::int32_t maxFrames) = 0;
  virtual void Deactivate() = 0;
  // One block; the note events that came out.
  virtual std::vector<NoteEvent> Process(std::int32_t frames, const std::vector<NoteEvent>& in) = 0;
  // The output parameters by name.
  virtual std::map<std::string, double> Outputs() = 0;
  virtual bool SaveState(std::string& bytes) = 0;
  virtual bool LoadState(const std::string& bytes) = 0;
  virtual bool SetParameter(const std::string& name, double value) = 0;
};

class Clap : public FormatHost {
 public:
  bool Load(std::string& error) override { return host_.Load(VELTRANO_CLAP_PLUGIN, error); }
  bool Activate(double rate, std::int32_t frames) override { return host_.Activate(rate, static_cast<std::uint32_t>(frames)); }
  void Deactivate() override { host_.Deactivate(); }
  std::vector<NoteEvent> Process(std::int32_t frames, const std::vector<NoteEvent>& in) override {
    std::vector<test::MidiMessage> messages, out;
    for (const NoteEvent& e : in)
      messages.push_back({static_cast<std::uint32_t>(e.frame),
                          {static_cast<std::uint8_t>((e.on ? 0x90 : 0x80) | e.channel), static_cast<std::uint8_t>(e.pitch),
                           static_cast<std::uint8_t>(e.velocity)}});
    out.reserve(messages.size() + 16);
    EXPECT_TRUE(host_.Process(static_cast<std::uint32_t>(frames), messages, &out));
    std::vector<NoteEvent> notes;
    for (const test::MidiMessage& m : out)
      notes.push_back({static_cast<std::int32_t>(m.frame), (m.bytes[0] & 0xF0) == 0x90, m.bytes[0] & 0x0F, m.bytes[1], m.bytes[2]});
    return notes;
  }
  std::map<std::string, double> Outputs() override {
    std::map<std::string, double> outputs;
    const std::vector<std::string> names = host_.ParameterNames();
    const std::vector<double> values = host_.ParameterValues();
    for (size_t i = 0; i < names.size() && i < values.size(); ++i) outputs[names[i]] = values[i];
    return outputs;
  }
  bool SaveState(std::string& bytes) override { return host_.SaveState(bytes); }
  bool LoadState(const std::string& bytes) override { return host_.LoadState(bytes); }
  bool SetParameter(const std::string& name, double value) override { return host_.SetParameter(name, value); }

 private:
  test::ClapHost host_;
};

class Vst3 : public FormatHost {
 public:
  bool Load(std::string& error) override { return host_.Load(VELTRANO_VST3_PLUGIN, error); }
  bool Activate(double rate, std::int32_t frames) override { return host_.Activate(rate, frames); }
  void Deactivate() override { host_.Deactivate(); }
  std::vector<NoteEvent> Process(std::int32_t frames, const std::vector<NoteEvent>& in) override {
    std::vector<NoteEvent> out;
    EXPECT_TRUE(host_.Process(frames, in, &out));
    return out;
  }
  std::map<std::string, double> Outputs() override { return host_.Outputs(); }
  bool SaveState(std::string& bytes) override { return host_.SaveState(bytes); }
  bool LoadState(const std::string& bytes) override { return host_.LoadState(bytes); }
  bool SetParameter(const std::string& name, double value) override { return host_.SetParameter(name, value); }

 private:
  test::Vst3Host host_;
};

std::unique_ptr<FormatHost> MakeHost(const std::string& format) {
  if (format == "clap") return std::make_unique<Clap>();
  return std::make_unique<Vst3>();
}

struct PluginFormat : ::testing::TestWithParam<std::string> {
  std::unique_ptr<FormatHost> host = MakeHost(GetParam());
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host->Load(error)) << error;
    ASSERT_TRUE(host->Activate(48000, 65536));
  }
};

int QualityIndex(std::string_view name) {
  const auto at = std::find(QualityNames().begin(), QualityNames().end(), name);
  return at == QualityNames().end() ? kOtherQuality : static_cast<int>(at - QualityNames().begin());
}

TEST_P(PluginFormat, NotesPassThroughAtTheirFrames) {
  for (std::int32_t frames : {1, 64, 512, 4096, 65536}) {
    std::vector<NoteEvent> in;
    for (int i = 0; i < 24; ++i) in.push_back({i * frames / 24, i % 3 != 2, i % 16, 30 + i * 3, 1 + i * 5});
    EXPECT_EQ(host->Process(frames, in), in) << frames << " frames";
  }
  host->Process(0, {});  // a block of no frames changes nothing and crashes nothing
  host->Process(512, {});
}

TEST_P(PluginFormat, TheOutputParametersNameTheChordLikeTheProgram) {
  // Before any note nothing is named (a VST3 host hears an output only once it changes).
  host->Process(64, {});
  std::map<std::string, double> outputs = host->Outputs();
  if (outputs.count("Root")) EXPECT_EQ(outputs["Root"], -1);
  if (outputs.count("Note count")) EXPECT_EQ(outputs["Note count"], 0);
  host->Process(256, {{0, true, 0, 64, 90}, {1, true, 0, 67, 90}, {2, true, 1, 72, 90}});  // E G C: C/E
  outputs = host->Outputs();
  EXPECT_EQ(outputs["Root"], 0);
  EXPECT_EQ(outputs["Bass"], 4);
  EXPECT_EQ(outputs["Quality"], QualityIndex("Major"));
  EXPECT_EQ(outputs["Inversion"], 1);
  EXPECT_EQ(outputs["Note count"], 3);
  host->Process(256, {{0, false, 0, 64, 0}, {0, false, 0, 67, 0}, {0, false, 1, 72, 0}});
  outputs = host->Outputs();
  EXPECT_EQ(outputs["Root"], -1);
  EXPECT_EQ(outputs["Note count"], 0);
  // Random sets of up to six notes: the same root, bass, quality and note count as the
  // program's names of those notes.
  std::mt19937 random(7);
  std::set<int> sounding;
  for (int round = 0; round < 200; ++round) {
    std::vector<NoteEvent> in;
    for (int n : sounding) in.push_back({0, false, 0, n, 0});
    std::set<int> notes;
    const int count = 1 + static_cast<int>(random() % 6);
    while (static_cast<int>(notes.size()) < count) notes.insert(24 + static_cast<int>(random() % 80));
    for (int n : notes) in.push_back({1, true, 0, n, 80});
    host->Process(128, in);
    sounding = notes;
    const std::optional<ChordResult> chord = NameChord(notes, ChordStyle::Standard);
    const bool named = chord->kind == ChordKind::Named;
    outputs = host->Outputs();
    EXPECT_EQ(outputs["Root"], named ? chord->rootPc : -1) << chord->symbol;
    EXPECT_EQ(outputs["Bass"], *notes.begin() % 12) << chord->symbol;
    if (named) EXPECT_EQ(outputs["Quality"], QualityIndex(chord->name)) << chord->symbol;
    EXPECT_EQ(outputs["Note count"], count) << chord->symbol;
  }
}

// Harmony only, the plug-in's one input parameter: a tune over a held chord keeps the
// chord's name on the outputs; off, the tune's notes are named with it again.
TEST_P(PluginFormat, HarmonyOnlyKeepsTheChordUnderATune) {
  ASSERT_TRUE(host->SetParameter("Harmony only", 1));
  host->Process(128, {{0, true, 0, 60, 90}, {0, true, 0, 64, 90}, {0, true, 0, 67, 90}});  // C E G
  EXPECT_EQ(host->Outputs()["Quality"], QualityIndex("Major"));
  for (int tune : {74, 77}) {  // D5 (a ninth), F5 (no tone of C major) over it
    host->Process(128, {{0, true, 0, tune, 90}});
    std::map<std::string, double> outputs = host->Outputs();
    EXPECT_EQ(outputs["Root"], 0) << tune;
    EXPECT_EQ(outputs["Quality"], QualityIndex("Major")) << tune;
    EXPECT_EQ(outputs["Note count"], 4) << tune;
    if (tune == 74) host->Process(64, {{0, false, 0, tune, 0}});
  }
  ASSERT_TRUE(host->SetParameter("Harmony only", 0));
  host->Process(128, {});
  const std::optional<ChordResult> all = NameChord(std::set<int>{60, 64, 67, 77}, ChordStyle::Standard);
  EXPECT_NE(all->name, "Major");
  EXPECT_EQ(host->Outputs()["Quality"], QualityIndex(all->name)) << all->symbol;
  host->Process(64, {{0, false, 0, 60, 0}, {0, false, 0, 64, 0}, {0, false, 0, 67, 0}, {0, false, 0, 77, 0}});
}

// The value after `key` in a saved state, and the byte the framework separates with (a
// zero byte, or 0xFF in VST3's text state).
std::string SavedValue(const std::string& state, const std::string& key, char* separator = nullptr) {
  for (char sep : {'\0', '\xff'}) {
    const std::string marker = std::string(1, sep) + key + std::string(1, sep);
    const size_t at = state.find(marker);
    if (at == std::string::npos) continue;
    if (separator) *separator = sep;
    const size_t start = at + marker.size();
    return state.substr(start, state.find(sep, start) - start);
  }
  return "";
}

TEST_P(PluginFormat, StateIsRestoredExactlyAndBadStateGivesDefaults) {
  std::string saved;
  ASSERT_TRUE(host->SaveState(saved));
  char sep = 0;
  EXPECT_EQ(SavedValue(saved, "language", &sep), "en");
  EXPECT_EQ(SavedValue(saved, "size"), "920x520");
  std::string other = saved;
  auto replace = [&](const std::string& key, const std::string& value) {
    const std::string marker = std::string(1, sep) + key + std::string(1, sep);
    const size_t at = other.find(marker);
    ASSERT_NE(at, std::string::npos) << key;
    const size_t start = at + marker.size();
    other.replace(start, other.find(sep, start) - start, value);
  };
  // Another project's state: key F, Chinese, middle C as C4, a strip-sized view.
  replace("key", "F");
  replace("language", "zh");
  replace("middle-c", "C4");
  replace("size", "1200x100");
  std::unique_ptr<FormatHost> second = MakeHost(GetParam());
  std::string error, again;
  ASSERT_TRUE(second->Load(error)) << error;
  ASSERT_TRUE(second->LoadState(other));
  ASSERT_TRUE(second->SaveState(again));
  for (const char* key : kStateKeys) EXPECT_EQ(SavedValue(again, key), SavedValue(other, key)) << key;
  // Values that cannot be read keep the defaults; damaged and foreign bytes fail nothing.
  other = saved;
  replace("key", "H#");
  replace("size", "99999x-4");
  replace("language", "");
  std::unique_ptr<FormatHost> third = MakeHost(GetParam());
  ASSERT_TRUE(third->Load(error)) << error;
  third->LoadState(other);
  ASSERT_TRUE(third->SaveState(again));
  for (const char* key : kStateKeys) EXPECT_EQ(SavedValue(again, key), SavedValue(saved, key)) << key;
  std::mt19937 random(3);
  std::string noise(70000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  for (const std::string& damaged : {std::string(), saved.substr(0, saved.size() / 2), noise}) {
    third->LoadState(damaged);
    ASSERT_TRUE(third->SaveState(again));
    for (const char* key : kStateKeys) {
      PluginSettings settings;
      EXPECT_TRUE(ReadSetting(settings, key, SavedValue(again, key))) << key;
    }
  }
}

TEST_P(PluginFormat, SampleRateChangesAndRestartsClearTheNotes) {
  host->Process(256, {{0, true, 0, 60, 90}});
  EXPECT_EQ(host->Outputs()["Note count"], 1);
  host->Deactivate();
  ASSERT_TRUE(host->Activate(96000, 4096));
  host->Process(64, {});
  EXPECT_EQ(host->Outputs()["Note count"], 0);
  host->Process(4096, {{4095, true, 0, 62, 90}});
  EXPECT_EQ(host->Outputs()["Note count"], 1);
  host->Deactivate();
  ASSERT_TRUE(host->Activate(22050, 64));
  EXPECT_EQ(host->Process(64, {{63, true, 0, 64, 1}}), (std::vector<NoteEvent>{{63, true, 0, 64, 1}}));
}

#ifdef VELTRANO_RELOAD_HOST
// A host that links none of the plug-in's libraries loads the module, shows its window,
// closes it and unloads it, three times in one process: every window shows, nothing crashes.
TEST_P(PluginFormat, AModuleLoadedAgainShowsItsWindowAgain) {
  test::Desktop desktop(1280, 900);
  ASSERT_TRUE(desktop.Ready());
  const test::ProcessResult run = test::RunProcess(
      {VELTRANO_RELOAD_HOST, GetParam(), GetParam() == "clap" ? VELTRANO_CLAP_PLUGIN : VELTRANO_VST3_PLUGIN}, "",
      {"DISPLAY=" + desktop.display, "NO_AT_BRIDGE=1"});
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "shown 1\nshown 2\nshown 3\n") << run.err;
}
#endif

INSTANTIATE_TEST_SUITE_P(Formats, PluginFormat, ::testing::Values("clap", "vst3"),
                         [](const ::testing::TestParamInfo<std::string>& format) { return format.param; });

}  // namespace
}  // namespace veltrano
