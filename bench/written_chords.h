// The written chords of a tune made into MIDI by abc2midi, for the benchmarks that score
// against them: abc2midi plays the chord symbols as block chords on a channel of their own.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "input/midi_file.h"

namespace veltrano {

// The channel abc2midi plays chord symbols on: the one whose note-ons come three or more
// to a tick most often; -1 when no channel does.
inline int ChordChannel(const MidiFile& file) {
  std::array<int, 16> groups{};
  MidiChannelReader reader(file);
  std::int64_t tick = 0;
  std::vector<std::uint32_t> messages;
  while (reader.Next(tick, messages)) {
    std::array<int, 16> atTick{};
    for (std::uint32_t m : messages)
      if ((m & 0xF0) == 0x90 && ((m >> 16) & 0x7F) != 0) ++atTick[m & 0x0F];
    for (int c = 0; c < 16; ++c)
      if (atTick[static_cast<size_t>(c)] >= 3) ++groups[static_cast<size_t>(c)];
  }
  int best = -1;
  for (int c = 0; c < 16; ++c)
    if (c != 9 && groups[static_cast<size_t>(c)] >= 4 && (best < 0 || groups[static_cast<size_t>(c)] > groups[static_cast<size_t>(best)])) best = c;
  return best;
}

}  // namespace veltrano
