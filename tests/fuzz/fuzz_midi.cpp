// ApplyMidiMessage on arbitrary message streams from several sources; after every
// message held and sustained are disjoint, notes are 0..127 and CurrentNotes is their union.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "input/note_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  veltrano::NoteState state;
  state.sources[11];
  state.sources[22];
  state.dawSourceEnabled = size % 2 == 1;
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    std::uint32_t message;
    std::memcpy(&message, data + i, 4);
    const std::uintptr_t sources[4] = {0, 11, 22, 33};
    veltrano::ApplyMidiMessage(state, message & 0x00FFFFFFu, sources[(message >> 24) & 3]);
    std::set<int> all(state.typingChannel.held);
    for (const auto& [key, channels] : state.sources) {
      for (const auto& [number, channel] : channels) {
        if (number < 0 || number > 15) std::abort();
        for (int n : channel.held) {
          if (n < 0 || n > 127 || channel.sustained.count(n)) std::abort();
          all.insert(n);
        }
        for (int n : channel.sustained) {
          if (n < 0 || n > 127) std::abort();
          all.insert(n);
        }
      }
    }
    if (veltrano::CurrentNotes(state) != all) std::abort();
  }
  return 0;
}
