// The MIDI plug-in's audio side: every MIDI event goes out as it came, the notes go
// through the program's channel rules, and the sounding notes are handed to the UI
// without a lock (chord_plugin.hpp).
#include "plugin/chord_plugin.hpp"

// The host calls in on two separate paths. On the first, each block's events are forwarded and fed
// to the tracker, and Publish() then turns the sounding notes into the UI's snapshot and the float
// outputs the host polls. On the second, the host's state calls copy, change and store the
// settings held in PluginShared, which run() does not touch. Publish() is the one place that
// writes the outputs, so construction and activation go through it too.
START_NAMESPACE_DISTRHO

namespace {

class VeltranoPlugin : public ChordPlugin {
 public:
  VeltranoPlugin() : ChordPlugin(veltrano::kParameterCount) {}

 protected:
  const char* getLabel() const override { return "Veltrano"; }
  const char* getDescription() const override { return "Names the chord of the notes passing through."; }
  int64_t getUniqueId() const override { return d_cconst('V', 'l', 't', 'C'); }

  void activate() override {
    tracker_.Clear();
    Publish(tracker_.Sounding(), tracker_.SustainDown());
  }

  void run(const float**, float**, uint32_t, const MidiEvent* events, uint32_t count) override {
    bool changed = FollowHarmonySwitch();
    for (uint32_t i = 0; i < count; ++i) {
      const MidiEvent& event = events[i];
      // An empty event is no message: a host that cannot pass a SysEx on to plug-ins
      // (Qtractor) hands one in its place, and stops reading our output at it.
      if (event.size == 0) continue;
      writeMidiEvent(event);
      const uint8_t* data = event.size > MidiEvent::kDataSize ? event.dataExt : event.data;
      changed = tracker_.Apply(data, event.size) || changed;
    }
    if (changed) Publish(tracker_.Sounding(), tracker_.SustainDown());
  }

 private:
  veltrano::NoteTracker tracker_;

  DISTRHO_DECLARE_NON_COPYABLE(VeltranoPlugin)
};

}  // namespace

Plugin* createPlugin() { return new VeltranoPlugin(); }

END_NAMESPACE_DISTRHO
