// Packing of MIDI 1.0 short messages.
#include "platform/midi_convert.h"

namespace platform {
namespace {

std::uint32_t Pack(int status, int data1, int data2) {
  return static_cast<std::uint32_t>(status & 0xFF) | static_cast<std::uint32_t>(data1 & 0x7F) << 8 |
         static_cast<std::uint32_t>(data2 & 0x7F) << 16;
}

}  // namespace

bool PackRawMidi(const std::uint8_t* bytes, std::size_t size, std::uint32_t& message) {
  if (bytes == nullptr || size == 0) return false;
  const int status = bytes[0];
  if (status == 0xFC || status == 0xFF) {
    message = Pack(status, 0, 0);
    return true;
  }
  if (status < 0x80 || status >= 0xF0) return false;
  const int kind = status & 0xF0;
  const std::size_t needed = (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
  if (size < needed) return false;
  for (std::size_t i = 1; i < needed; ++i)
    if (bytes[i] & 0x80) return false;  // a data byte must not have its top bit
  message = Pack(status, bytes[1], needed == 3 ? bytes[2] : 0);
  return true;
}

bool PackSeqEvent(const SeqEvent& e, std::uint32_t& message) {
  const int channel = e.channel & 0x0F;
  switch (e.kind) {
    case SeqKind::NoteOn: message = Pack(0x90 | channel, e.note, e.velocity); return true;
    case SeqKind::NoteOff: message = Pack(0x80 | channel, e.note, e.velocity); return true;
    case SeqKind::KeyPressure: message = Pack(0xA0 | channel, e.note, e.velocity); return true;
    case SeqKind::Controller: message = Pack(0xB0 | channel, e.param, e.value); return true;
    case SeqKind::Program: message = Pack(0xC0 | channel, e.value, 0); return true;
    case SeqKind::ChannelPressure: message = Pack(0xD0 | channel, e.value, 0); return true;
    case SeqKind::PitchBend: {
      int value = e.value + 8192;
      if (value < 0) value = 0;
      if (value > 16383) value = 16383;
      message = Pack(0xE0 | channel, value & 0x7F, value >> 7);
      return true;
    }
    case SeqKind::Stop: message = Pack(0xFC, 0, 0); return true;
    case SeqKind::Reset: message = Pack(0xFF, 0, 0); return true;
    case SeqKind::Other: return false;
  }
  return false;
}

}  // namespace platform
