// A small CLAP host for the tests and the benchmark: loads a .clap module, makes the
// plug-in, processes blocks of MIDI events and collects what comes out, reads parameters,
// saves and loads state, and opens the UI in a window it is given.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct clap_plugin;
struct clap_plugin_entry;

namespace veltrano::test {

struct MidiMessage {
  std::uint32_t frame = 0;
  std::uint8_t bytes[3] = {0, 0, 0};
  bool operator==(const MidiMessage&) const = default;
};

class ClapHost {
 public:
  ClapHost() = default;
  ~ClapHost();
  ClapHost(const ClapHost&) = delete;
  ClapHost& operator=(const ClapHost&) = delete;

  // Loads the module and makes its first plug-in; false with `error` set.
  bool Load(const std::string& path, std::string& error);
  bool Activate(double sampleRate, std::uint32_t maxFrames);
  void Deactivate();
  // One block of `frames` frames with these events in; what came out is appended to `out`.
  bool Process(std::uint32_t frames, const std::vector<MidiMessage>& in, std::vector<MidiMessage>* out);
  // One block of audio: `channels` buffers in and out of `frames` samples each.
  bool ProcessAudio(std::uint32_t frames, const float* const* in, float** out, std::uint32_t channels);
  // The output parameters by id order: their values and names.
  std::vector<double> ParameterValues() const;
  std::vector<std::string> ParameterNames() const;
  // Sets the input parameter titled `name` (through the parameters' flush); false when
  // there is none.
  bool SetParameter(const std::string& name, double value);
  bool SaveState(std::string& bytes) const;
  bool LoadState(const std::string& bytes);
  // The UI in the native window `parent` (X11 Window or HWND); its size in pixels.
  bool OpenUi(std::uintptr_t parent, std::uint32_t& width, std::uint32_t& height);
  bool ResizeUi(std::uint32_t width, std::uint32_t height);
  // The last size the plug-in asked the host for (0 x 0: none yet).
  static std::pair<std::uint32_t, std::uint32_t> LastResizeRequest();
  void CloseUi();
  // Calls the plug-in's timers (its UI draws there).
  void RunTimers();
  const clap_plugin* Plugin() const { return plugin_; }

 private:
  bool Process(std::uint32_t frames, const std::vector<MidiMessage>& in, std::vector<MidiMessage>* out,
               const float* const* audioIn, float** audioOut, std::uint32_t channels);
  void* module_ = nullptr;
  const clap_plugin_entry* entry_ = nullptr;
  const clap_plugin* plugin_ = nullptr;
  bool active_ = false, processing_ = false, ui_ = false;
};

}  // namespace veltrano::test
