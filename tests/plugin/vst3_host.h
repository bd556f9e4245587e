// A small VST3 host for the tests, through the plug-in framework's C interface headers:
// loads the module, makes the component and its controller, processes blocks of note
// events and collects the events and output parameters that come out, saves and loads
// the component's state.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace veltrano::test {

// A note event of either direction: on or off, channel, pitch, velocity (0 to 127).
struct NoteEvent {
  std::int32_t frame = 0;
  bool on = true;
  int channel = 0, pitch = 0, velocity = 0;
  bool operator==(const NoteEvent&) const = default;
};

// Any MIDI message, with the frame it is at.
struct MidiBytes {
  std::int32_t frame = 0;
  std::vector<std::uint8_t> bytes;
  bool operator==(const MidiBytes&) const = default;
};
// "frame: b0 01 40" in test failures.
inline void PrintTo(const MidiBytes& message, std::ostream* out) {
  static const char* const kHex = "0123456789abcdef";
  *out << message.frame << ':';
  for (std::uint8_t b : message.bytes) *out << ' ' << kHex[b >> 4] << kHex[b & 15];
}

// The host's own view of a parameter.
struct Vst3Parameter {
  std::uint32_t id = 0;
  std::string title;
  std::int32_t flags = 0;
};

class Vst3Host {
 public:
  Vst3Host() = default;
  ~Vst3Host();
  Vst3Host(const Vst3Host&) = delete;
  Vst3Host& operator=(const Vst3Host&) = delete;

  // `bundle` is the .vst3 folder; false with `error` set.
  bool Load(const std::string& bundle, std::string& error);
  bool Activate(double sampleRate, std::int32_t maxFrames);
  void Deactivate();
  bool Process(std::int32_t frames, const std::vector<NoteEvent>& in, std::vector<NoteEvent>* out);
  // Any MIDI, as a host turns it into VST3 and back: notes, poly pressure and SysEx as
  // events; controllers, channel pressure, pitch bend and program change as changes of the
  // parameters the plug-in's MIDI mapping names (values sent as v / 127 or v / 16383 in
  // single precision, as hosts do); legacy controller events out as MIDI again.
  bool ProcessMidi(std::int32_t frames, const std::vector<MidiBytes>& in, std::vector<MidiBytes>& out);
  // Every parameter the controller lists, in its order.
  std::vector<Vst3Parameter> Parameters() const;
  // The controller's text for a plain value of the parameter titled `name`.
  std::string ValueText(const std::string& name, double plain) const;
  // The last value each output parameter reported, by title (plain values).
  std::map<std::string, double> Outputs() const { return outputs_; }
  // Sets the parameter titled `name` to `plain` at the next block's start, as a host's
  // automation does (and on the controller); false when there is none.
  bool SetParameter(const std::string& name, double plain);
  bool SaveState(std::string& bytes) const;
  bool LoadState(const std::string& bytes);
  // The controller's editor view in the native window `parent` (X11 Window or HWND), with
  // a frame whose run loop the host drives through RunTimers; its size in pixels.
  bool OpenUi(std::uintptr_t parent, std::int32_t& width, std::int32_t& height);
  void RunTimers();
  void CloseUi();

 private:
  bool Run(std::int32_t frames, void* inputEvents, void* inputParams, void* outputEvents);

  void* module_ = nullptr;
  void** component_ = nullptr;   // v3_component**
  void** processor_ = nullptr;   // v3_audio_processor**
  void** controller_ = nullptr;  // v3_edit_controller**
  std::map<std::uint32_t, std::string> titles_;
  std::map<std::uint32_t, std::pair<double, double>> ranges_;
  std::map<std::string, double> outputs_;
  std::vector<std::pair<std::uint32_t, double>> pendingInputs_;  // id, normalised
  void** view_ = nullptr;  // v3_plugin_view**
  bool active_ = false;
  bool sharedController_ = false;  // the component is its own controller
};

}  // namespace veltrano::test
