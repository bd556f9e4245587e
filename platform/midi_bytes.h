// MIDI 1.0 status bytes and controller numbers, named once for the decoding, the note
// state and the file reader. Shared code: no backend provides anything here.
#pragma once

namespace platform::midi {

// Channel-voice messages: the status's high nibble (the low nibble is the channel).
inline constexpr int kNoteOff = 0x80;
inline constexpr int kNoteOn = 0x90;
inline constexpr int kKeyPressure = 0xA0;
inline constexpr int kControlChange = 0xB0;
inline constexpr int kProgramChange = 0xC0;
inline constexpr int kChannelPressure = 0xD0;
inline constexpr int kPitchBend = 0xE0;
inline constexpr int kKindMask = 0xF0;
inline constexpr int kChannelMask = 0x0F;
inline constexpr int kStatusBit = 0x80;  // set in status bytes, clear in data bytes
inline constexpr int kDataMask = 0x7F;

// System messages.
inline constexpr int kSystemExclusive = 0xF0;
inline constexpr int kEndOfExclusive = 0xF7;
inline constexpr int kStop = 0xFC;
inline constexpr int kReset = 0xFF;  // in a Standard MIDI File, the meta-event marker

// Controllers.
inline constexpr int kSustainPedal = 64;  // down at 64 and above
inline constexpr int kAllSoundOff = 120;
inline constexpr int kResetAllControllers = 121;
inline constexpr int kAllNotesOff = 123;

}  // namespace platform::midi
