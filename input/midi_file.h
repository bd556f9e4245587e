// A reader for Standard MIDI Files (formats 0 and 1): the header, every track with its
// delta times and running status, channel messages packed as short messages, tempo,
// time and key signatures; system exclusive and other meta events are skipped by their
// lengths. All tracks come out merged by time. Bad input gives one message naming the
// byte offset, never a crash.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano {

inline constexpr std::uint64_t kMidiFileLimit = 64ull * 1024 * 1024;

struct MidiFileEvent {
  enum class Kind { Channel, Tempo, TimeSignature, KeySignature };
  Kind kind = Kind::Channel;
  std::int64_t tick = 0;
  int track = 0;
  std::uint32_t message = 0;        // Channel: status | data1 << 8 | data2 << 16
  int microsPerQuarter = 500000;    // Tempo
  int numerator = 4, denominator = 4;  // TimeSignature
  int sharps = 0;                   // KeySignature: -7..7, flats negative
  bool minor = false;               // KeySignature
};

struct MidiFile {
  int format = 0;
  int trackCount = 0;
  int ticksPerQuarter = 0;  // PPQ division; 0 for SMPTE
  int framesPerSecond = 0;  // SMPTE division: 24, 25, 29 (29.97 drop frame) or 30
  int ticksPerFrame = 0;
  // By tick; at one tick note-offs (and note-ons of velocity 0) first, then file order.
  std::vector<MidiFileEvent> events;
  std::int64_t endTick = 0;  // the last track's end
  std::vector<std::string> warnings;  // what was read past (bytes after the last chunk)
};

// True when `bytes` is a file of format 0 or 1; otherwise `error` says what is wrong and
// where ("... at byte N").
bool ReadMidiFile(std::string_view bytes, MidiFile& file, std::string& error);

}  // namespace veltrano
