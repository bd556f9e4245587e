// MIDI decoding shared by the backends, free of any system header: raw MIDI bytes and
// sequencer events become packed short messages (status | data1 << 8 | data2 << 16).
// Channel-voice messages of any channel pass, and Stop (0xFC) and Reset (0xFF); all
// else (system exclusive, clock, active sensing, ...) is dropped. Shared code: no backend
// provides anything here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

bool PackRawMidi(const std::uint8_t* bytes, std::size_t size, std::uint32_t& message);

// Sequencer events by kind, with their fields as the sequencer gives them.
enum class SeqKind { NoteOn, NoteOff, KeyPressure, Controller, Program, ChannelPressure, PitchBend, Stop, Reset, Other };
struct SeqEvent {
  SeqKind kind = SeqKind::Other;
  int channel = 0;
  int note = 0;      // note events
  int velocity = 0;  // note events, key pressure
  int param = 0;     // controller number
  int value = 0;     // controller value, program, pressure; pitch bend -8192..8191
};
bool PackSeqEvent(const SeqEvent& event, std::uint32_t& message);

}  // namespace platform
