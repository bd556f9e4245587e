// Sound inputs as note inputs: each input of the sound capture backend is listed beside
// the MIDI inputs as "Audio: NAME" and, once opened, plays the notes its sound holds (the
// analyzer and note follower of audio_notes.h, on the capture thread) as note-on and
// note-off messages of channel 1, so that everything after an input treats it as MIDI.
#pragma once

#include <atomic>
#include <string_view>

#include "platform/midi.h"

namespace veltrano {

inline constexpr std::string_view kAudioInputPrefix = "Audio: ";

// The MIDI input table of the sound inputs (platform::SetExtraMidiInputs takes it).
const platform::MidiBackend& AudioMidiInputs();

// The user's input gain and noise gate, taken by every open input at its next block.
void SetAudioInputGain(float db);
void SetAudioInputGate(float db);
// The peak level of the open sound input over its last hop, dB of full scale (-120 when
// none is open); read by the meter.
float AudioInputLevelDb();
bool AudioInputOpen();

}  // namespace veltrano
