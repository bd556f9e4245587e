// What both plug-ins (the MIDI one and the audio one) are to their hosts: the output
// parameters that name the sounding chord, Harmony only, the settings kept as state, and
// the hand-over of the notes to the UI. Each plug-in's source includes this after its own
// framework description, and adds how it hears its notes (its run) and any parameters
// after these. Nothing here locks, allocates or analyses on the audio thread: the chord
// facts are looked up in a table made when the plug-in is created.
#pragma once

#include "DistrhoPlugin.hpp"

#include <atomic>
#include <string>

#include "engine/note_names.h"
#include "input/audio_notes.h"
#include "input/harmony_hold.h"
#include "plugin/plugin_model.h"
#include "plugin/veltrano_plugin.h"
#include "veltrano/version.h"

START_NAMESPACE_DISTRHO

class ChordPlugin : public Plugin, public veltrano::PluginShared {
 protected:
  explicit ChordPlugin(uint32_t parameterCount)
      : Plugin(parameterCount, 0, static_cast<uint32_t>(veltrano::kStateKeys.size())),
        table_(veltrano::SharedChordFactsTable()) {
    Publish({}, false);
  }

  const char* getMaker() const override { return "Veltrano"; }
  const char* getHomePage() const override { return "https://veltrano.app"; }
  const char* getLicense() const override { return "ISC"; }
  uint32_t getVersion() const override { return d_version(VELTRANO_VERSION_MAJOR, VELTRANO_VERSION_MINOR, VELTRANO_VERSION_PATCH); }

  void initParameter(uint32_t index, Parameter& parameter) override {
    static const char* const symbols[veltrano::kOutputCount] = {"root", "bass", "quality", "inversion", "notes"};
    static const char* const names[veltrano::kOutputCount] = {"Root", "Bass", "Quality", "Inversion", "Note count"};
    if (index == veltrano::kInputHarmonyOnly) {
      // A tune moving over a held chord keeps the chord's name (the outputs too).
      parameter.hints = kParameterIsAutomatable | kParameterIsBoolean | kParameterIsInteger;
      parameter.symbol = "harmony_only";
      parameter.name = "Harmony only";
      parameter.ranges = ParameterRanges(0, 0, 1);
      return;
    }
    if (index >= veltrano::kOutputCount) return;
    parameter.hints = kParameterIsOutput | kParameterIsInteger;
    parameter.symbol = symbols[index];
    parameter.name = names[index];
    parameter.ranges.def = index == veltrano::kOutputNotes ? 0 : -1;
    parameter.ranges.min = index == veltrano::kOutputNotes ? 0 : -1;
    switch (index) {
      case veltrano::kOutputRoot:
      case veltrano::kOutputBass: {
        parameter.ranges.max = 11;
        auto* values = new ParameterEnumerationValue[13];
        values[0] = ParameterEnumerationValue(-1, "none");
        for (int pc = 0; pc < 12; ++pc)
          values[pc + 1] = ParameterEnumerationValue(static_cast<float>(pc), veltrano::SharpNames()[static_cast<size_t>(pc)].c_str());
        parameter.enumValues.count = 13;
        parameter.enumValues.restrictedMode = true;  // a list: hosts show the names
        parameter.enumValues.values = values;
        break;
      }
      case veltrano::kOutputQuality: {
        const std::vector<std::string>& qualities = veltrano::QualityNames();
        parameter.ranges.max = static_cast<float>(qualities.size() - 1);
        auto* values = new ParameterEnumerationValue[qualities.size() + 1];
        values[0] = ParameterEnumerationValue(-1, "none");
        for (size_t i = 0; i < qualities.size(); ++i)
          values[i + 1] = ParameterEnumerationValue(static_cast<float>(i), qualities[i].c_str());
        parameter.enumValues.count = static_cast<uint8_t>(qualities.size() + 1);
        parameter.enumValues.restrictedMode = true;
        parameter.enumValues.values = values;
        break;
      }
      case veltrano::kOutputInversion: {
        parameter.ranges.max = 4;
        static const char* const labels[6] = {"none", "root position", "1st inversion", "2nd inversion", "3rd inversion", "other bass"};
        auto* values = new ParameterEnumerationValue[6];
        for (int i = 0; i < 6; ++i) values[i] = ParameterEnumerationValue(static_cast<float>(i - 1), labels[i]);
        parameter.enumValues.count = 6;
        parameter.enumValues.restrictedMode = true;
        parameter.enumValues.values = values;
        break;
      }
      default:
        parameter.ranges.max = 128;
        break;
    }
  }

  void initState(uint32_t index, State& state) override {
    if (index >= veltrano::kStateKeys.size()) return;
    state.key = veltrano::kStateKeys[index];
    state.defaultValue = veltrano::DefaultSettingText(veltrano::kStateKeys[index]).c_str();
    state.label = veltrano::kStateKeys[index];
    // Readable by the host (kept under the same keys in saved sessions), not offered to it
    // as properties to set: hosts would show the texts as sliders.
    state.hints = kStateIsHostReadable;
  }

  float getParameterValue(uint32_t index) const override {
    if (index == veltrano::kInputHarmonyOnly) return harmonyOnly_.load(std::memory_order_relaxed) ? 1.0f : 0.0f;
    return index < veltrano::kOutputCount ? outputs_[index].load(std::memory_order_relaxed) : 0.0f;
  }
  void setParameterValue(uint32_t index, float value) override {
    if (index == veltrano::kInputHarmonyOnly) harmonyOnly_.store(value >= 0.5f, std::memory_order_relaxed);
  }

  // A saved value that cannot be read leaves the default: a state from another version or
  // a damaged one never fails the project.
  void setState(const char* key, const char* value) override {
    if (key == nullptr) return;
    veltrano::PluginSettings settings = Settings();
    if (veltrano::ReadSetting(settings, key, value != nullptr ? value : "")) SetSettings(settings);
  }
  String getState(const char* key) const override {
    return String(veltrano::SettingText(Settings(), key != nullptr ? key : "").c_str());
  }

  // At the start of each block: true when Harmony only was switched (the notes are then
  // named again from what sounds).
  bool FollowHarmonySwitch() {
    const bool harmonyOnly = harmonyOnly_.load(std::memory_order_relaxed);
    const bool switched = harmonyOnly != followedHarmony_;
    if (switched) harmony_.Reset();
    followedHarmony_ = harmonyOnly;
    return switched;
  }

  // Hands the sounding notes to the UI and the outputs. `chordOnly`: the chord is named
  // from its root, whatever sounds lowest (a band's bass under a sound input).
  void Publish(const veltrano::NoteMask& notes, bool sustain, bool chordOnly = false) {
    veltrano::NoteMask named = notes;
    if (followedHarmony_)
      named = harmony_.Follow(notes, [this](const veltrano::NoteMask& set) { return table_.Lookup(set).root; });
    if (chordOnly && named.PitchClassCount() >= 3) {
      // The root of the pitch classes in one octave from C, as the program's own input does.
      veltrano::NoteMask octave;
      const std::uint16_t classes = named.PitchClassMask();
      for (int pc = 0; pc < 12; ++pc)
        if (classes & (1u << pc)) octave.Add(60 + pc);
      named = veltrano::VoicedFrom(named, table_.Lookup(octave).root);
    }
    snapshot.Publish(notes, named, sustain);
    veltrano::ChordFacts facts = table_.Lookup(named);
    facts.noteCount = notes.Count();  // every note that sounds
    const int values[veltrano::kOutputCount] = {facts.root, facts.bass, facts.quality, facts.inversion, facts.noteCount};
    for (uint32_t i = 0; i < veltrano::kOutputCount; ++i)
      outputs_[i].store(static_cast<float>(values[i]), std::memory_order_relaxed);
  }

 private:
  const veltrano::ChordFactsTable& table_;
  veltrano::HarmonyHold harmony_;  // the audio thread's
  std::atomic<bool> harmonyOnly_{false};
  bool followedHarmony_ = false;   // what the audio thread follows now
  std::atomic<float> outputs_[veltrano::kOutputCount] = {};

  DISTRHO_DECLARE_NON_COPYABLE(ChordPlugin)
};

END_NAMESPACE_DISTRHO
