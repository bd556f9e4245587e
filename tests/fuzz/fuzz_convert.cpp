// The backends' MIDI conversion: raw bytes and sequencer events to short messages.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/midi_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint32_t message = 0;
  if (platform::PackRawMidi(data, size, message)) {
    const unsigned status = message & 0xFF;
    // A packed message holds the status in its low byte and two data bytes above it, each below
    // 0x80; the top byte stays zero.
    if (message >> 24 || ((message >> 8) & 0x80) || ((message >> 16) & 0x80)) std::abort();
    if (!(status == 0xFC || status == 0xFF || (status >= 0x80 && status < 0xF0))) std::abort();
  }
  if (size >= 6 * sizeof(int)) {
    int fields[6];
    std::memcpy(fields, data, sizeof fields);
    // The cast to unsigned comes before the remainder so that a negative field still gives a kind
    // from 0 to 9: -1 becomes 4294967295 and gives 5.
    platform::SeqEvent event{static_cast<platform::SeqKind>(static_cast<unsigned>(fields[0]) % 10), fields[1], fields[2],
                             fields[3], fields[4], fields[5]};
    if (platform::PackSeqEvent(event, message) && (message >> 24 || ((message >> 8) & 0x80) || ((message >> 16) & 0x80)))
      std::abort();
  }
  return 0;
}
