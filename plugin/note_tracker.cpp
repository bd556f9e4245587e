#include "plugin/note_tracker.h"

#include <bit>

#include "input/channel_rules.h"

namespace veltrano {

bool NoteTracker::Apply(const std::uint8_t* data, std::size_t size) {
  using namespace platform::midi;
  if (data == nullptr || size == 0) return false;
  const int status = data[0];
  // Must precede the next test, which turns away every status from kSystemExclusive up.
  if (ClearsEveryChannel(status)) {
    Clear();
    return true;
  }
  if ((status & kStatusBit) == 0 || status >= kSystemExclusive) return false;
  const int kind = status & kKindMask;
  if (!ChangesNotes(kind) || size < 3) return false;
  if ((data[1] & kStatusBit) != 0 || (data[2] & kStatusBit) != 0) return false;  // not data bytes
  ApplyToChannel(channels_[static_cast<std::size_t>(status & kChannelMask)], kind, data[1], data[2]);
  return true;
}

NoteMask NoteTracker::Sounding() const {
  std::bitset<128> all;
  for (const FixedChannel& channel : channels_) all |= channel.held | channel.sustained;
  const std::bitset<128> low64(~std::uint64_t{0});
  // to_ullong throws if a bit above 63 is set, hence the mask for the low half.
  return {(all & low64).to_ullong(), (all >> 64).to_ullong()};
}

bool NoteTracker::SustainDown() const {
  for (const FixedChannel& channel : channels_)
    if (channel.pedalDown) return true;
  return false;
}

void NoteTracker::Clear() {
  for (FixedChannel& channel : channels_) {
    channel.ClearAll();
    channel.pedalDown = false;
  }
}

void NoteSnapshot::Publish(const NoteMask& notes, const NoteMask& named, bool sustain) {
  const std::uint32_t start = sequence_.load(std::memory_order_relaxed);
  sequence_.store(start + 1, std::memory_order_relaxed);  // odd: being written
  std::atomic_thread_fence(std::memory_order_release);
  low_.store(notes.low, std::memory_order_relaxed);
  high_.store(notes.high, std::memory_order_relaxed);
  namedLow_.store(named.low, std::memory_order_relaxed);
  namedHigh_.store(named.high, std::memory_order_relaxed);
  sustain_.store(sustain, std::memory_order_relaxed);
  sequence_.store(start + 2, std::memory_order_release);
}

bool NoteSnapshot::Read(NoteMask& notes, NoteMask& named, bool& sustain) const {
  for (int attempt = 0; attempt < 64; ++attempt) {
    const std::uint32_t before = sequence_.load(std::memory_order_acquire);
    if (before & 1u) continue;
    const NoteMask read{low_.load(std::memory_order_relaxed), high_.load(std::memory_order_relaxed)};
    const NoteMask readNamed{namedLow_.load(std::memory_order_relaxed), namedHigh_.load(std::memory_order_relaxed)};
    const bool pedal = sustain_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (sequence_.load(std::memory_order_relaxed) == before) {
      notes = read;
      named = readNamed;
      sustain = pedal;
      return true;
    }
  }
  return false;
}

}  // namespace veltrano
