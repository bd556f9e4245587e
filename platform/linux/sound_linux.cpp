// The built-in sound on Linux: FluidSynth with a General MIDI sound font. With JACK as the
// MIDI facility it renders in the JACK bridge, on audio ports of the program's own client;
// otherwise in the program, on the first audio driver of FluidSynth's that opens
// (PulseAudio, then ALSA).
#include <fluidsynth.h>

#include "platform/daw_port.h"
#include "platform/linux/fluid_sound.h"
#include "platform/linux/midi_jack.h"
#include "platform/sound.h"

namespace platform {
namespace {

bool JackOpen(const SoundSetup& setup, std::string& why, std::string& what) {
  const std::string font = fluid::FindSoundFont(setup.soundFont, why);
  if (font.empty() || !jack::OpenSound(font, why)) return false;
  what = "FluidSynth on JACK, " + font;
  return true;
}

fluid::Synth gLocal;
fluid_audio_driver_t* gDriver = nullptr;

bool LocalOpen(const SoundSetup& setup, std::string& why, std::string& what) {
  const std::string font = fluid::FindSoundFont(setup.soundFont, why);
  if (font.empty() || !fluid::MakeSynth(font, 44100, gLocal, why)) return false;
  // Never JACK here: libjack would start a server of its own.
  for (const char* driver : {"pulseaudio", "alsa"}) {
    fluid_settings_setstr(gLocal.settings, "audio.driver", driver);
    gDriver = new_fluid_audio_driver(gLocal.settings, gLocal.synth);
    if (gDriver != nullptr) {
      what = std::string("FluidSynth on ") + driver + ", " + font;
      return true;
    }
  }
  const std::string detail = fluid::LastError();
  why = "no audio output opened (PulseAudio, ALSA)" + (detail.empty() ? "" : ": " + detail);
  fluid::FreeSynth(gLocal);
  return false;
}

void LocalSend(std::uint32_t message) {
  if (gLocal.synth != nullptr) fluid::PlayMessage(gLocal.synth, message);
}

void LocalClose() {
  if (gDriver != nullptr) delete_fluid_audio_driver(gDriver);
  gDriver = nullptr;
  fluid::FreeSynth(gLocal);
}

const SoundBackend kJackSound = {"jack", JackOpen, jack::PlaySound, jack::CloseSound};
const SoundBackend kLocalSound = {"fluidsynth", LocalOpen, LocalSend, LocalClose};

}  // namespace

void SelectSystemSound() {
  SetSoundBackend(CurrentMidiFacility() == MidiFacility::Jack ? &kJackSound : &kLocalSound);
}

}  // namespace platform
