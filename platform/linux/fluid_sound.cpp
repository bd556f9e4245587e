// FluidSynth helpers for the built-in sound (fluid_sound.h). FluidSynth's own messages go
// to a buffer instead of the terminal: the last error becomes the reason a caller logs.
#include "platform/linux/fluid_sound.h"

#include <sys/stat.h>

#include <mutex>

#include "platform/midi_bytes.h"

namespace platform::fluid {
namespace {

std::mutex gLogLock;
std::string gLastError;

void Capture(int level, const char* message, void*) {
  if (level > FLUID_ERR || message == nullptr) return;  // warnings, information and debugging
  std::lock_guard<std::mutex> hold(gLogLock);
  gLastError = message;
}

void QuietLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level : {FLUID_PANIC, FLUID_ERR}) fluid_set_log_function(level, Capture, nullptr);
    for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
  });
}

bool IsFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::uint64_t FileBytes(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

}  // namespace

std::string LastError() {
  std::lock_guard<std::mutex> hold(gLogLock);
  return gLastError;
}

std::string FindSoundFont(const std::string& chosen, std::string& why) {
  if (!chosen.empty()) {
    if (!IsFile(chosen)) {
      why = "the sound font " + chosen + " (the settings' soundFont) is not a file";
      return "";
    }
    if (FileBytes(chosen) > kMaxSoundFontBytes) {
      why = "the font is larger than " + std::to_string(kMaxSoundFontBytes >> 20) + " MB (" + chosen + ")";
      return "";
    }
    return chosen;
  }
  // The small font first: the large one takes its size in memory again in every process
  // that sounds, for little a chord needs.
  for (const char* path : {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                           "/usr/share/sounds/sf2/FluidR3_GM.sf2"})
    if (IsFile(path) && FileBytes(path) <= kMaxSoundFontBytes) return path;
  why = "no General MIDI sound font is installed (Debian: fluid-soundfont-gm or timgm6mb-soundfont)";
  return "";
}

bool MakeSynth(const std::string& soundFont, double sampleRate, Synth& out, std::string& why) {
  QuietLog();
  out = {};
  out.settings = new_fluid_settings();
  if (out.settings == nullptr) {
    why = "FluidSynth could not be set up";
    return false;
  }
  fluid_settings_setnum(out.settings, "synth.sample-rate", sampleRate);
  fluid_settings_setint(out.settings, "synth.lock-memory", 0);  // an ordinary user may not lock
  fluid_settings_setnum(out.settings, "synth.gain", 0.5);
  out.synth = new_fluid_synth(out.settings);
  if (out.synth == nullptr || fluid_synth_sfload(out.synth, soundFont.c_str(), 1) == FLUID_FAILED) {
    const std::string detail = LastError();
    why = "the sound font " + soundFont + " did not load" + (detail.empty() ? "" : ": " + detail);
    FreeSynth(out);
    return false;
  }
  return true;
}

void FreeSynth(Synth& synth) {
  if (synth.synth != nullptr) delete_fluid_synth(synth.synth);
  if (synth.settings != nullptr) delete_fluid_settings(synth.settings);
  synth = {};
}

void PlayMessage(fluid_synth_t* synth, std::uint32_t message) {
  const int status = static_cast<int>(message) & midi::kKindMask, channel = static_cast<int>(message) & midi::kChannelMask;
  const int data1 = static_cast<int>(message >> 8) & midi::kDataMask, data2 = static_cast<int>(message >> 16) & midi::kDataMask;
  switch (status) {
    case midi::kNoteOn:
      if (data2 > 0) {
        fluid_synth_noteon(synth, channel, data1, data2);
        break;
      }
      [[fallthrough]];
    case midi::kNoteOff: fluid_synth_noteoff(synth, channel, data1); break;
    case midi::kControlChange: fluid_synth_cc(synth, channel, data1, data2); break;
    case midi::kProgramChange: fluid_synth_program_change(synth, channel, data1); break;
    case midi::kPitchBend: fluid_synth_pitch_bend(synth, channel, data1 | data2 << 7); break;
    default: break;
  }
}

}  // namespace platform::fluid
