// The plug-in's notes: the program's channel rules (input/channel_rules.h) on sixteen
// channels of fixed bits, so that the audio thread never allocates; and the hand-over of
// the sounding notes to the UI side without a lock.
#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "input/channel_rules.h"
#include "input/note_mask.h"

namespace veltrano {

class NoteTracker {
 public:
  // One MIDI message as the host gives it (a status byte first). Truncated, unknown and
  // system-exclusive messages change nothing. True when the sounding notes may have changed.
  bool Apply(const std::uint8_t* data, std::size_t size);
  NoteMask Sounding() const;
  bool SustainDown() const;
  void Clear();

 private:
  std::array<FixedChannel, 16> channels_{};
};

// A single-writer snapshot of the sounding notes and of those the chord is named from
// (with Harmony only, the held chord's): the audio thread publishes, the UI thread reads;
// neither waits for the other (a sequence counter around the words).
class NoteSnapshot {
 public:
  void Publish(const NoteMask& notes, const NoteMask& named, bool sustain);
  // False when a publication kept overlapping the read (try again at the next frame).
  bool Read(NoteMask& notes, NoteMask& named, bool& sustain) const;
  std::uint32_t Version() const { return sequence_.load(std::memory_order_acquire); }

 private:
  std::atomic<std::uint32_t> sequence_{0};
  std::atomic<std::uint64_t> low_{0}, high_{0}, namedLow_{0}, namedHigh_{0};
  std::atomic<bool> sustain_{false};
};

}  // namespace veltrano
