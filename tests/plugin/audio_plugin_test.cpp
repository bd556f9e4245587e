// The audio plug-in (CLAP) in a host of our own: the sound passes unchanged, block by
// block, while the chord in it is named in the output parameters at the common sample
// rates; Chord only names a chord over another bass from its root; silence ends the
// notes; and on Linux, no allocation on the audio thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

#include "plugin/plugin_model.h"
#include "tests/plugin/clap_host.h"
#include "tests/plugin/test_window.h"
#include "tests/support/tones.h"

#ifndef _WIN32
#include "tests/support/allocation_counter.h"
#endif

namespace veltrano {
namespace {

using test::ClapHost;

int QualityIndex(const std::string& name) {
  const auto at = std::find(QualityNames().begin(), QualityNames().end(), name);
  return at == QualityNames().end() ? kOtherQuality : static_cast<int>(at - QualityNames().begin());
}

struct AudioPlugin {
  ClapHost host;
  std::mt19937 random{7};
  bool Start(double rate) {
    std::string error;
    if (!host.Load(VELTRANO_CLAP_AUDIO_PLUGIN, error)) {
      ADD_FAILURE() << error;
      return false;
    }
    return host.Activate(rate, 2048);
  }
  // Plays `left` and `right` (one may be silence) in blocks of 1 to 2,048 frames; each
  // output sample must be its input's. The number of samples that differed.
  long Play(const std::vector<float>& left, const std::vector<float>& right) {
    std::vector<float> inL(2048), inR(2048), outL(2048), outR(2048);
    long differed = 0;
    std::uniform_int_distribution<std::uint32_t> size(1, 2048);
    for (size_t at = 0; at < left.size();) {
      const std::uint32_t frames = static_cast<std::uint32_t>(std::min<size_t>(size(random), left.size() - at));
      std::copy_n(left.begin() + static_cast<long>(at), frames, inL.begin());
      std::copy_n(right.begin() + static_cast<long>(at), frames, inR.begin());
      std::fill(outL.begin(), outL.end(), 9.0f);
      std::fill(outR.begin(), outR.end(), 9.0f);
      const float* in[2] = {inL.data(), inR.data()};
      float* out[2] = {outL.data(), outR.data()};
      EXPECT_TRUE(host.ProcessAudio(frames, in, out, 2));
      for (std::uint32_t i = 0; i < frames; ++i) differed += (outL[i] != inL[i]) + (outR[i] != inR[i]);
      at += frames;
    }
    return differed;
  }
  std::map<std::string, double> Outputs() {
    std::map<std::string, double> outputs;
    const std::vector<double> values = host.ParameterValues();
    const std::vector<std::string> names = host.ParameterNames();
    for (size_t i = 0; i < std::min(values.size(), names.size()); ++i) outputs[names[i]] = values[i];
    return outputs;
  }
};

std::vector<float> Silence(double rate, double seconds) { return std::vector<float>(static_cast<size_t>(rate * seconds)); }

TEST(AudioPluginClap, TheSoundPassesUnchangedAndItsChordIsNamed) {
  for (const double rate : {44100.0, 48000.0, 96000.0}) {
    SCOPED_TRACE(rate);
    AudioPlugin plugin;
    ASSERT_TRUE(plugin.Start(rate));
    // G major over its B (first inversion), the bass on the left, the rest on the right.
    const std::vector<float> bass = test::StruckChord({47}, rate, 1.0, 0, 0.15);
    const std::vector<float> upper = test::StruckChord({55, 62, 67}, rate, 1.0, 0, 0.3);
    EXPECT_EQ(plugin.Play(bass, upper), 0);
    std::map<std::string, double> outputs = plugin.Outputs();
    EXPECT_EQ(outputs["Root"], 7);
    EXPECT_EQ(outputs["Bass"], 11);
    EXPECT_EQ(outputs["Quality"], QualityIndex("Major"));
    EXPECT_EQ(outputs["Inversion"], 1);
    EXPECT_EQ(outputs["Note count"], 4);
    EXPECT_GT(outputs["Input level"], -30);
    // Silence: no notes, and the meter at its floor.
    EXPECT_EQ(plugin.Play(Silence(rate, 0.5), Silence(rate, 0.5)), 0);
    outputs = plugin.Outputs();
    EXPECT_EQ(outputs["Note count"], 0);
    EXPECT_EQ(outputs["Root"], -1);
    EXPECT_LT(outputs["Input level"], -100);
  }
}

TEST(AudioPluginClap, ChordOnlyNamesTheChordFromItsRootAndTheGateSilencesAQuietInput) {
  AudioPlugin plugin;
  ASSERT_TRUE(plugin.Start(48000));
  ASSERT_TRUE(plugin.host.SetParameter("Chord only", 1));
  // A minor over its E: named from A.
  const std::vector<float> chord = test::StruckChord({40, 57, 60, 64}, 48000, 1.0);
  EXPECT_EQ(plugin.Play(chord, chord), 0);
  std::map<std::string, double> outputs = plugin.Outputs();
  EXPECT_EQ(outputs["Root"], 9);
  EXPECT_EQ(outputs["Bass"], 9);
  EXPECT_EQ(outputs["Quality"], QualityIndex("Minor"));
  EXPECT_EQ(outputs["Inversion"], 0);
  // Switched off, the same sound is an inversion again (named again at once).
  ASSERT_TRUE(plugin.host.SetParameter("Chord only", 0));
  EXPECT_EQ(plugin.Play(Silence(48000, 0.01), Silence(48000, 0.01)), 0);
  outputs = plugin.Outputs();
  EXPECT_EQ(outputs["Bass"], 4);
  EXPECT_EQ(outputs["Inversion"], 2);
  // A chord 50 dB down is below a gate at -40 dB: nothing is heard.
  ASSERT_TRUE(plugin.host.SetParameter("Noise gate", -40));
  EXPECT_EQ(plugin.Play(Silence(48000, 0.5), Silence(48000, 0.5)), 0);
  const std::vector<float> quiet = test::StruckChord({48, 60, 64, 67}, 48000, 1.0, 0, 0.001);
  EXPECT_EQ(plugin.Play(quiet, quiet), 0);
  EXPECT_EQ(plugin.Outputs()["Note count"], 0);
  // With the gate open and 24 dB of gain, the same chord is C major.
  ASSERT_TRUE(plugin.host.SetParameter("Noise gate", -120));
  ASSERT_TRUE(plugin.host.SetParameter("Input gain", 24));
  EXPECT_EQ(plugin.Play(quiet, quiet), 0);
  outputs = plugin.Outputs();
  EXPECT_EQ(outputs["Root"], 0);
  EXPECT_EQ(outputs["Quality"], QualityIndex("Major"));
}

// The same window as the MIDI plug-in's, showing the chord it hears (X11 on a private X
// server; Win32 under Wine).
TEST(AudioPluginClap, TheWindowShowsTheChordItHears) {
  test::TestWindow window(920, 520);
  ASSERT_TRUE(window.Ready());
  AudioPlugin plugin;
  ASSERT_TRUE(plugin.Start(48000));
  std::uint32_t width = 0, height = 0;
  ASSERT_TRUE(plugin.host.OpenUi(window.Handle(), width, height));
  EXPECT_EQ(width, 920u);
  const std::vector<float> chord = test::StruckChord({48, 64, 67, 72}, 48000, 0.6);
  EXPECT_EQ(plugin.Play(chord, chord), 0);
  ASSERT_EQ(plugin.Outputs()["Note count"], 4);
  const auto tick = [&] { plugin.host.RunTimers(); };
  // The header dark, the page light, the bass's key lit (C3, the lowest note heard).
  EXPECT_TRUE(window.Shows(tick, {{10, 10, 0x1b1b1b}, {460, 400, 0xf9f9f9}, {291, 470, 0xcc3323}}, "clap-audio-ui"));
  plugin.host.CloseUi();
}

#ifndef _WIN32
TEST(AudioPluginClap, TheAudioThreadAllocatesNothing) {
  AudioPlugin plugin;
  ASSERT_TRUE(plugin.Start(48000));
  const std::vector<float> chord = test::StruckChord({43, 59, 62, 65}, 48000, 1.0);
  std::vector<float> out(512 * 2);
  long allocations = 0;
  for (size_t at = 0; at + 512 <= chord.size(); at += 512) {
    const float* in[2] = {chord.data() + at, chord.data() + at};
    float* outs[2] = {out.data(), out.data() + 512};
    // Not the first block: the test host's own per-thread event list is made then.
    tCounting = at > 0;
    gAllocations = 0;
    plugin.host.ProcessAudio(512, in, outs, 2);
    tCounting = false;
    allocations += gAllocations.load();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(plugin.Outputs()["Root"], 7);  // it did hear G7
}
#endif

}  // namespace
}  // namespace veltrano
