// The plug-in's audio side: every MIDI event goes out as it came, the notes go through the
// program's channel rules, and the sounding notes are handed to the UI without a lock.
// Nothing here locks, allocates, logs or analyses: the chord facts are looked up in a
// table made when the plug-in is created.
#include "DistrhoPlugin.hpp"

#include <atomic>
#include <string>

#include "engine/note_names.h"
#include "input/harmony_hold.h"
#include "plugin/plugin_model.h"
#include "plugin/veltrano_plugin.h"
#include "veltrano/version.h"

START_NAMESPACE_DISTRHO

namespace {

using veltrano::ChordFacts;

const char* const kParameterSymbols[veltrano::kOutputCount] = {"root", "bass", "quality", "inversion", "notes"};
const char* const kParameterNames[veltrano::kOutputCount] = {"Root", "Bass", "Quality", "Inversion", "Note count"};

class VeltranoPlugin : public Plugin, public veltrano::PluginShared {
 public:
  VeltranoPlugin()
      : Plugin(veltrano::kParameterCount, 0, static_cast<uint32_t>(veltrano::kStateKeys.size())),
        table_(veltrano::SharedChordFactsTable()) {
    Publish();
  }

 protected:
  const char* getLabel() const override { return "Veltrano"; }
  const char* getDescription() const override { return "Names the chord of the notes passing through."; }
  const char* getMaker() const override { return "Veltrano"; }
  const char* getHomePage() const override { return "https://veltrano.app"; }
  const char* getLicense() const override { return "ISC"; }
  uint32_t getVersion() const override { return d_version(VELTRANO_VERSION_MAJOR, VELTRANO_VERSION_MINOR, VELTRANO_VERSION_PATCH); }
  int64_t getUniqueId() const override { return d_cconst('V', 'l', 't', 'C'); }

  void initParameter(uint32_t index, Parameter& parameter) override {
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
    parameter.symbol = kParameterSymbols[index];
    parameter.name = kParameterNames[index];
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
        const std::vector<std::string>& names = veltrano::QualityNames();
        parameter.ranges.max = static_cast<float>(names.size() - 1);
        auto* values = new ParameterEnumerationValue[names.size() + 1];
        values[0] = ParameterEnumerationValue(-1, "none");
        for (size_t i = 0; i < names.size(); ++i) values[i + 1] = ParameterEnumerationValue(static_cast<float>(i), names[i].c_str());
        parameter.enumValues.count = static_cast<uint8_t>(names.size() + 1);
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

  void activate() override {
    tracker_.Clear();
    Publish();
  }

  void run(const float**, float**, uint32_t, const MidiEvent* events, uint32_t count) override {
    const bool harmonyOnly = harmonyOnly_.load(std::memory_order_relaxed);
    bool changed = harmonyOnly != followedHarmony_;  // switched: named again from what sounds
    if (changed) harmony_.Reset();
    followedHarmony_ = harmonyOnly;
    for (uint32_t i = 0; i < count; ++i) {
      const MidiEvent& event = events[i];
      // An empty event is no message: a host that cannot pass a SysEx on to plug-ins
      // (Qtractor) hands one in its place, and stops reading our output at it.
      if (event.size == 0) continue;
      writeMidiEvent(event);
      const uint8_t* data = event.size > MidiEvent::kDataSize ? event.dataExt : event.data;
      changed = tracker_.Apply(data, event.size) || changed;
    }
    if (changed) Publish();
  }

 private:
  void Publish() {
    const veltrano::NoteMask notes = tracker_.Sounding();
    veltrano::NoteMask named = notes;
    if (followedHarmony_)
      named = harmony_.Follow(notes, [this](const veltrano::NoteMask& set) { return table_.Lookup(set).root; });
    snapshot.Publish(notes, named, tracker_.SustainDown());
    ChordFacts facts = table_.Lookup(named);
    facts.noteCount = notes.Count();  // every note that sounds
    const int values[veltrano::kOutputCount] = {facts.root, facts.bass, facts.quality, facts.inversion, facts.noteCount};
    for (uint32_t i = 0; i < veltrano::kOutputCount; ++i)
      outputs_[i].store(static_cast<float>(values[i]), std::memory_order_relaxed);
  }

  const veltrano::ChordFactsTable& table_;
  veltrano::NoteTracker tracker_;
  veltrano::HarmonyHold harmony_;  // the audio thread's
  std::atomic<bool> harmonyOnly_{false};
  bool followedHarmony_ = false;   // what the audio thread follows now
  std::atomic<float> outputs_[veltrano::kOutputCount] = {};

  DISTRHO_DECLARE_NON_COPYABLE(VeltranoPlugin)
};

}  // namespace

Plugin* createPlugin() { return new VeltranoPlugin(); }

END_NAMESPACE_DISTRHO
