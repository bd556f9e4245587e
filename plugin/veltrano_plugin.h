// What the plug-in's audio side and its UI share inside one process: the notes' snapshot
// (written by the audio thread, read by the UI without a lock) and the settings (never
// touched by the audio thread; a lock guards them between the host's threads and the UI).
#pragma once

#include <cstdint>
#include <mutex>

#include "plugin/note_tracker.h"
#include "plugin/plugin_model.h"

namespace veltrano {

enum OutputParameter : std::uint32_t { kOutputRoot, kOutputBass, kOutputQuality, kOutputInversion, kOutputNotes, kOutputCount };
// The one input parameter, after the outputs: Harmony only (off 0, on 1).
inline constexpr std::uint32_t kInputHarmonyOnly = kOutputCount, kParameterCount = kOutputCount + 1;
// The audio plug-in's own, after those: Chord only (off 0: the bass from the lowest note),
// the input gain (dB), the noise gate (dB of full scale) and the input's level (an output).
enum AudioParameter : std::uint32_t {
  kAudioChordOnly = kParameterCount,
  kAudioGain,
  kAudioGate,
  kAudioLevel,
  kAudioParameterCount
};

class PluginShared {
 public:
  virtual ~PluginShared() = default;
  NoteSnapshot snapshot;

  PluginSettings Settings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
  }
  void SetSettings(const PluginSettings& settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = settings;
  }

 private:
  mutable std::mutex mutex_;
  PluginSettings settings_;
};

}  // namespace veltrano
