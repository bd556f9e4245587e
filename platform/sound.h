// The built-in sound: a General MIDI synthesizer that plays what the program sends as
// packed short messages (status | data1 << 8 | data2 << 16). Backends are tables of
// functions; the silent one (sound.cpp, shared) answers until SelectSystemSound has
// installed the system's. Open, send and close may come from different threads: the
// calls are serialized here.
// A backend provides a SoundBackend table and SelectSystemSound, which installs it with
// SetSoundBackend.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct SoundSetup {
  std::string soundFont;  // a sound font file chosen in the settings; empty: the installed one
};

struct SoundBackend {
  const char* name;
  // Starts the synthesizer (a sound font may take a moment to load); false, with the
  // reason for the log, when it cannot sound.
  bool (*open)(const SoundSetup& setup, std::string& why, std::string& what);
  void (*send)(std::uint32_t message);
  void (*close)();
};

void SetSoundBackend(const SoundBackend* backend);
// Chooses the sound for the MIDI facility in use (after SelectSystemMidi): on Linux,
// FluidSynth on ports of the program's own JACK client when JACK is the facility, else
// on what FluidSynth finds (PulseAudio or ALSA); on Windows the system's synthesizer.
void SelectSystemSound();
// `what` says what sounds ("FluidSynth on JACK, <font>") when it opened.
bool OpenSound(const SoundSetup& setup, std::string& why, std::string& what);
void SendSound(std::uint32_t message);
void CloseSound();

}  // namespace platform
