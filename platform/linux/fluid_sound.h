// FluidSynth for the built-in sound, in the program (on PulseAudio or ALSA) and in the
// JACK bridge (rendered in its process callback): finding a General MIDI sound font,
// making a synthesizer with it, and playing a packed short message on it.
#pragma once

#include <fluidsynth.h>

#include <cstdint>
#include <string>

namespace platform::fluid {

// The largest sound font loaded: FluidSynth keeps a whole font in memory.
inline constexpr std::uint64_t kMaxSoundFontBytes = std::uint64_t{512} << 20;

// The sound font to use: `chosen` when given, else the first installed General MIDI font
// (the small one of timgm6mb-soundfont, then Debian's default link, then the font of
// fluid-soundfont-gm); empty, with the reason, when there is none or the font is larger
// than kMaxSoundFontBytes.
std::string FindSoundFont(const std::string& chosen, std::string& why);

struct Synth {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
};
// A synthesizer at `sampleRate` with the sound font loaded; false, with the reason (and
// nothing left made), when the font does not load.
bool MakeSynth(const std::string& soundFont, double sampleRate, Synth& out, std::string& why);
void FreeSynth(Synth& synth);
// Note on and off, controllers, program change and pitch bend; anything else is ignored.
void PlayMessage(fluid_synth_t* synth, std::uint32_t message);
// FluidSynth's last error message (its log is kept off the terminal).
std::string LastError();

}  // namespace platform::fluid
