// Packing of MIDI 1.0 short messages.
#include "platform/midi_convert.h"

#include "platform/midi_bytes.h"

namespace platform {
namespace {

// Packs raw bytes or a SeqEvent into one integer, returning false and leaving the message
// untouched for what is dropped. Both routes end in Pack, which masks data to seven bits, so a
// value of 130 becomes 2 instead of being clamped. Note on 0x90, 0x3C, 0x64 gives 0x643C90.
std::uint32_t Pack(int status, int data1, int data2) {
  return static_cast<std::uint32_t>(status & 0xFF) | static_cast<std::uint32_t>(data1 & 0x7F) << 8 |
         static_cast<std::uint32_t>(data2 & 0x7F) << 16;
}

}  // namespace

bool PackRawMidi(const std::uint8_t* bytes, std::size_t size, std::uint32_t& message) {
  if (bytes == nullptr || size == 0) return false;
  const int status = bytes[0];
  // Tested first because both lie above 0xF0 and the range check below would reject them.
  if (status == midi::kStop || status == midi::kReset) {
    message = Pack(status, 0, 0);
    return true;
  }
  // A leading data byte is rejected too, so each message must carry its own status.
  if (status < midi::kStatusBit || status >= midi::kSystemExclusive) return false;
  const int kind = status & midi::kKindMask;
  // Program change and channel pressure have one data byte: 0xC0, 0x05 gives 0x05C0. Bytes beyond
  // the needed ones are ignored.
  const std::size_t needed = (kind == midi::kProgramChange || kind == midi::kChannelPressure) ? 2 : 3;
  if (size < needed) return false;
  for (std::size_t i = 1; i < needed; ++i)
    if (bytes[i] & midi::kStatusBit) return false;  // a data byte must not have its top bit
  message = Pack(status, bytes[1], needed == 3 ? bytes[2] : 0);
  return true;
}

bool PackSeqEvent(const SeqEvent& e, std::uint32_t& message) {
  const int channel = e.channel & 0x0F;
  switch (e.kind) {
    case SeqKind::NoteOn: message = Pack(midi::kNoteOn | channel, e.note, e.velocity); return true;
    case SeqKind::NoteOff: message = Pack(midi::kNoteOff | channel, e.note, e.velocity); return true;
    case SeqKind::KeyPressure: message = Pack(midi::kKeyPressure | channel, e.note, e.velocity); return true;
    case SeqKind::Controller: message = Pack(midi::kControlChange | channel, e.param, e.value); return true;
    case SeqKind::Program: message = Pack(midi::kProgramChange | channel, e.value, 0); return true;
    case SeqKind::ChannelPressure: message = Pack(midi::kChannelPressure | channel, e.value, 0); return true;
    case SeqKind::PitchBend: {
      // Shifts the signed bend to 0..16383 and clamps it, then splits it low seven bits first. A
      // centred 0 becomes 8192, data bytes 0 and 64.
      int value = e.value + 8192;
      if (value < 0) value = 0;
      if (value > 16383) value = 16383;
      message = Pack(midi::kPitchBend | channel, value & 0x7F, value >> 7);
      return true;
    }
    case SeqKind::Stop: message = Pack(midi::kStop, 0, 0); return true;
    case SeqKind::Reset: message = Pack(midi::kReset, 0, 0); return true;
    case SeqKind::Other: return false;
  }
  return false;
}

}  // namespace platform
