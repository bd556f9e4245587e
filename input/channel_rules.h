// The note-handling rules of one MIDI channel, written once for every representation of
// a channel's notes: the program's (sets, main thread) and the plug-in's (fixed bits, the
// audio thread, which must not allocate). A channel type provides Hold(note),
// Release(note) (true when the note was held), Sustain(note), ClearSustained(),
// ClearAll(), ReleaseAllHeld() (every key let go: the pedal keeps holding what it holds)
// and a `pedalDown` flag.
#pragma once

#include <bitset>
#include <cstddef>

#include "platform/midi_bytes.h"

namespace veltrano {

// A channel's notes as fixed bits: no allocation (the plug-in's audio thread) and cheap
// enough for every event of a long file (the chart).
struct FixedChannel {
  std::bitset<128> held, sustained;
  bool pedalDown = false;
  void Hold(int note) {
    held.set(static_cast<std::size_t>(note));
    sustained.reset(static_cast<std::size_t>(note));
  }
  bool Release(int note) {
    const bool was = held.test(static_cast<std::size_t>(note));
    held.reset(static_cast<std::size_t>(note));
    return was;
  }
  void Sustain(int note) { sustained.set(static_cast<std::size_t>(note)); }
  void ClearSustained() { sustained.reset(); }
  void ClearAll() {
    held.reset();
    sustained.reset();
  }
  void ReleaseAllHeld() {
    if (pedalDown) sustained |= held;
    held.reset();
  }
};

// True for the messages that clear every channel: stop and reset.
inline bool ClearsEveryChannel(int status) {
  return status == platform::midi::kStop || status == platform::midi::kReset;
}

// Note on, note off (and note on at velocity 0), the sustain pedal (down from 64), reset
// all controllers, all sound off (silence at once, the pedal lifted) and all notes off
// (every key released: with the pedal down the notes sound on until it lifts, as the MIDI
// rule has it); everything else leaves the channel.
template <class Channel>
void ApplyToChannel(Channel& channel, int kind, int data1, int data2) {
  using namespace platform::midi;
  if (kind == kNoteOn && data2 > 0) {
    channel.Hold(data1);
  } else if (kind == kNoteOn || kind == kNoteOff) {
    if (channel.Release(data1) && channel.pedalDown) channel.Sustain(data1);
  } else if (kind == kControlChange) {
    switch (data1) {
      case kSustainPedal:
        channel.pedalDown = data2 >= kSustainPedal;
        if (data2 < kSustainPedal) channel.ClearSustained();
        break;
      case kResetAllControllers:
        channel.pedalDown = false;
        channel.ClearSustained();
        break;
      case kAllSoundOff:
        channel.ClearAll();
        channel.pedalDown = false;
        break;
      case kAllNotesOff:
        channel.ReleaseAllHeld();
        break;
      default:
        break;
    }
  }
}

// Whether a channel message of this kind can change the sounding notes.
inline bool ChangesNotes(int kind) {
  using namespace platform::midi;
  return kind == kNoteOff || kind == kNoteOn || kind == kControlChange;
}

}  // namespace veltrano
