// The audio plug-in's audio side: the sound passes unchanged, and its two channels, mixed
// to one, go through the program's analyzer and note follower (input/audio_notes.h) to
// the note set that the chord is named from. The analysis is made for the host's sample
// rate when the plug-in is activated; run allocates nothing and takes no lock.
#include <algorithm>
#include <cstring>
#include <memory>

#include "plugin/chord_plugin.hpp"

START_NAMESPACE_DISTRHO

namespace {

class VeltranoAudioPlugin : public ChordPlugin {
 public:
  VeltranoAudioPlugin() : ChordPlugin(veltrano::kAudioParameterCount) {
    listener_ = std::make_unique<veltrano::AudioListener>(getSampleRate() > 0 ? getSampleRate() : 48000);
  }

 protected:
  const char* getLabel() const override { return "VeltranoAudio"; }
  const char* getDescription() const override { return "Names the chord of the sound passing through."; }
  int64_t getUniqueId() const override { return d_cconst('V', 'l', 't', 'A'); }

  void initAudioPort(bool input, uint32_t index, AudioPort& port) override {
    port.groupId = kPortGroupStereo;
    Plugin::initAudioPort(input, index, port);
  }

  void initParameter(uint32_t index, Parameter& parameter) override {
    switch (index) {
      case veltrano::kAudioChordOnly:
        // Off: the bass is the lowest note heard. On: the chord is named from its root (a
        // band's bass walking under it does not make it an inversion).
        parameter.hints = kParameterIsAutomatable | kParameterIsBoolean | kParameterIsInteger;
        parameter.symbol = "chord_only";
        parameter.name = "Chord only";
        parameter.ranges = ParameterRanges(0, 0, 1);
        return;
      case veltrano::kAudioGain:
        parameter.hints = kParameterIsAutomatable;
        parameter.symbol = "input_gain";
        parameter.name = "Input gain";
        parameter.unit = "dB";
        parameter.ranges = ParameterRanges(0, 0, 24);
        return;
      case veltrano::kAudioGate:
        // Quieter than this is silence; the lowest value lets everything through.
        parameter.hints = kParameterIsAutomatable;
        parameter.symbol = "noise_gate";
        parameter.name = "Noise gate";
        parameter.unit = "dB";
        parameter.ranges = ParameterRanges(-60, -120, -20);
        return;
      case veltrano::kAudioLevel:
        parameter.hints = kParameterIsOutput;
        parameter.symbol = "level";
        parameter.name = "Input level";
        parameter.unit = "dB";
        parameter.ranges = ParameterRanges(-120, -120, 0);
        return;
      default:
        ChordPlugin::initParameter(index, parameter);
    }
  }

  float getParameterValue(uint32_t index) const override {
    switch (index) {
      case veltrano::kAudioChordOnly: return chordOnly_.load(std::memory_order_relaxed) ? 1.0f : 0.0f;
      case veltrano::kAudioGain: return gainDb_.load(std::memory_order_relaxed);
      case veltrano::kAudioGate: return gateDb_.load(std::memory_order_relaxed);
      case veltrano::kAudioLevel: return levelDb_.load(std::memory_order_relaxed);
      default: return ChordPlugin::getParameterValue(index);
    }
  }
  void setParameterValue(uint32_t index, float value) override {
    switch (index) {
      case veltrano::kAudioChordOnly: chordOnly_.store(value >= 0.5f, std::memory_order_relaxed); break;
      case veltrano::kAudioGain: gainDb_.store(std::clamp(value, 0.0f, 24.0f), std::memory_order_relaxed); break;
      case veltrano::kAudioGate: gateDb_.store(std::clamp(value, -120.0f, -20.0f), std::memory_order_relaxed); break;
      default: ChordPlugin::setParameterValue(index, value);
    }
  }

  // Not on the audio thread: a fresh analysis for the rate the host runs at.
  void activate() override {
    listener_ = std::make_unique<veltrano::AudioListener>(getSampleRate());
    levelDb_.store(-120.0f, std::memory_order_relaxed);
    Publish({}, false);
  }

  void run(const float** inputs, float** outputs, uint32_t frames) override {
    veltrano::AudioListener& listener = *listener_;
    listener.SetGainDb(gainDb_.load(std::memory_order_relaxed));
    listener.SetGateDb(gateDb_.load(std::memory_order_relaxed));
    const bool chordOnly = chordOnly_.load(std::memory_order_relaxed);
    bool changed = FollowHarmonySwitch() || chordOnly != followedChordOnly_;
    followedChordOnly_ = chordOnly;
    // The two channels as one, a block of the stack at a time.
    float mono[256];
    for (uint32_t done = 0; done < frames;) {
      const uint32_t count = std::min<uint32_t>(frames - done, 256);
      for (uint32_t i = 0; i < count; ++i) mono[i] = 0.5f * (inputs[0][done + i] + inputs[1][done + i]);
      listener.Feed(mono, count, [&changed](const veltrano::NoteMask&) { changed = true; });
      done += count;
    }
    for (int channel = 0; channel < 2; ++channel)
      if (outputs[channel] != inputs[channel]) std::memmove(outputs[channel], inputs[channel], sizeof(float) * frames);
    levelDb_.store(listener.LevelDb(), std::memory_order_relaxed);
    if (changed) Publish(listener.Notes(), false, chordOnly);
  }

 private:
  std::unique_ptr<veltrano::AudioListener> listener_;
  std::atomic<bool> chordOnly_{false};
  std::atomic<float> gainDb_{0.0f}, gateDb_{-60.0f}, levelDb_{-120.0f};
  bool followedChordOnly_ = false;

  DISTRHO_DECLARE_NON_COPYABLE(VeltranoAudioPlugin)
};

}  // namespace

Plugin* createPlugin() { return new VeltranoAudioPlugin(); }

END_NAMESPACE_DISTRHO
