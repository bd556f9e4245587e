// A reader for Standard MIDI Files (formats 0 and 1): the header, every track with its
// delta times and running status, channel messages packed as short messages, tempo,
// time and key signatures; system exclusive and other meta events are skipped by their
// lengths. Bad input gives one message naming the byte offset, never a crash. The file's
// channel messages are not kept as events: MidiChannelReader plays them back from the
// file's bytes, all tracks merged by time, so a large file costs little more than itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veltrano {

inline constexpr std::uint64_t kMidiFileLimit = 64ull * 1024 * 1024;

// A tempo, time signature or key signature (and, for callers that make events, a
// channel message).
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
  // The tempo, time and key signatures, by tick; at one tick in track order.
  std::vector<MidiFileEvent> events;
  std::int64_t endTick = 0;  // the last track's end
  std::uint64_t channelMessages = 0;
  std::vector<std::string> warnings;  // what was read past (bytes after the last chunk)
  // The file, and where its tracks with channel messages lie in it, for MidiChannelReader.
  struct Track {
    std::size_t begin, end;
    std::uint32_t index;
  };
  std::string bytes;
  std::vector<Track> tracks;
};

// True when `bytes` is a file of format 0 or 1; otherwise `error` says what is wrong and
// where ("... at byte N").
bool ReadMidiFile(std::string_view bytes, MidiFile& file, std::string& error);

// The file's channel messages in time order, a tick at a time, in the order a sequencer
// plays them: at one tick the note-offs (and note-ons of velocity 0) of every track
// first, then the other messages, each part track by track in file order.
class MidiChannelReader {
 public:
  explicit MidiChannelReader(const MidiFile& file);
  ~MidiChannelReader();
  MidiChannelReader(const MidiChannelReader&) = delete;
  MidiChannelReader& operator=(const MidiChannelReader&) = delete;
  // The next tick with channel messages and its messages; false after the last.
  bool Next(std::int64_t& tick, std::vector<std::uint32_t>& messages);

  struct State;

 private:
  const MidiFile& file_;
  std::unique_ptr<State> state_;
  std::vector<std::size_t> here_;
  std::vector<std::uint32_t> rest_;
};

}  // namespace veltrano
