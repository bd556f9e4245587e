// Standard MIDI File reading: chunks, tracks, events, merged by time.
#include "input/midi_file.h"

#include <algorithm>

#include "platform/midi_bytes.h"

namespace veltrano {
namespace {

struct Reader {
  std::string_view bytes;
  std::string& error;

  bool Fail(const std::string& what, std::size_t at) {
    error = what + " at byte " + std::to_string(at);
    return false;
  }
  std::uint32_t Big(std::size_t at, int count) const {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
  }
  // A variable-length number of at most four bytes, ending before `end`.
  bool Number(std::size_t& at, std::size_t end, std::uint32_t& value) {
    const std::size_t start = at;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      if (at >= end) return Fail("variable-length number past the end of its track", start);
      const unsigned char byte = static_cast<unsigned char>(bytes[at++]);
      value = value << 7 | (byte & 0x7F);
      if (!(byte & 0x80)) return true;
    }
    return Fail("variable-length number longer than 4 bytes", start);
  }
};

// Data bytes of a system common or real-time status (they do not belong in a file, but
// their lengths are known).
int SystemDataBytes(int status) {
  switch (status) {
    case 0xF1: case 0xF3: return 1;
    case 0xF2: return 2;
    default: return 0;
  }
}

bool ReadTrack(Reader& r, std::size_t at, std::size_t end, int track, std::vector<MidiFileEvent>& events,
               std::int64_t& endTick) {
  std::int64_t tick = 0;
  int running = 0;
  while (at < end) {
    std::uint32_t delta = 0;
    if (!r.Number(at, end, delta)) return false;
    tick += delta;
    if (at >= end) return r.Fail("event past the end of its track", at);
    const std::size_t eventAt = at;
    int status = static_cast<unsigned char>(r.bytes[at]);
    if (status < 0x80) {
      if (running == 0) return r.Fail("running status with no status before it", at);
      status = running;
    } else {
      ++at;
    }
    if (status == platform::midi::kReset) {  // a meta event
      // Meta and system exclusive events leave running status as it was: the standard says
      // they cancel it, but many files in use go on with data bytes after them.
      if (at >= end) return r.Fail("meta event past the end of its track", eventAt);
      const int type = static_cast<unsigned char>(r.bytes[at++]);
      std::uint32_t length = 0;
      if (!r.Number(at, end, length)) return false;
      if (length > end - at) return r.Fail("meta event length " + std::to_string(length) + " past the end of its track", eventAt);
      MidiFileEvent e;
      e.tick = tick;
      e.track = track;
      if (type == 0x2F) {  // end of track
        at += length;
        break;
      }
      if (type == 0x51 && length >= 3) {
        e.kind = MidiFileEvent::Kind::Tempo;
        e.microsPerQuarter = static_cast<int>(r.Big(at, 3));
        if (e.microsPerQuarter > 0) events.push_back(e);
      } else if (type == 0x58 && length >= 2) {
        e.kind = MidiFileEvent::Kind::TimeSignature;
        e.numerator = static_cast<unsigned char>(r.bytes[at]);
        const int power = static_cast<unsigned char>(r.bytes[at + 1]);
        if (e.numerator > 0 && power <= 6) {
          e.denominator = 1 << power;
          events.push_back(e);
        }
      } else if (type == 0x59 && length >= 2) {
        e.kind = MidiFileEvent::Kind::KeySignature;
        e.sharps = static_cast<signed char>(r.bytes[at]);
        e.minor = r.bytes[at + 1] != 0;
        if (e.sharps >= -7 && e.sharps <= 7) events.push_back(e);
      }
      at += length;
    } else if (status == platform::midi::kSystemExclusive || status == platform::midi::kEndOfExclusive) {
      std::uint32_t length = 0;
      if (!r.Number(at, end, length)) return false;
      if (length > end - at)
        return r.Fail("system exclusive length " + std::to_string(length) + " past the end of its track", eventAt);
      at += length;
    } else if (status >= platform::midi::kSystemExclusive) {
      running = 0;
      const int size = SystemDataBytes(status);
      if (static_cast<std::size_t>(size) > end - at) return r.Fail("event past the end of its track", eventAt);
      at += static_cast<std::size_t>(size);
    } else {
      running = status;
      const int kind = status & platform::midi::kKindMask;
      const std::size_t size = kind == platform::midi::kProgramChange || kind == platform::midi::kChannelPressure ? 1 : 2;
      if (size > end - at) return r.Fail("event past the end of its track", eventAt);
      const int data1 = static_cast<unsigned char>(r.bytes[at]);
      const int data2 = size == 2 ? static_cast<unsigned char>(r.bytes[at + 1]) : 0;
      if ((data1 | data2) & 0x80) return r.Fail("data byte with its top bit set", at);
      at += size;
      MidiFileEvent e;
      e.tick = tick;
      e.track = track;
      e.message = static_cast<std::uint32_t>(status) | static_cast<std::uint32_t>(data1) << 8 |
                  static_cast<std::uint32_t>(data2) << 16;
      events.push_back(e);
    }
  }
  endTick = std::max(endTick, tick);
  return true;
}

// Note-offs (and note-ons of velocity 0) come first among events at one tick.
int Rank(const MidiFileEvent& e) {
  if (e.kind != MidiFileEvent::Kind::Channel) return 0;
  const std::uint32_t kind = e.message & platform::midi::kKindMask;
  const bool off = kind == platform::midi::kNoteOff || (kind == platform::midi::kNoteOn && ((e.message >> 16) & platform::midi::kDataMask) == 0);
  return off ? 1 : 2;
}

}  // namespace

bool ReadMidiFile(std::string_view bytes, MidiFile& file, std::string& error) {
  file = MidiFile{};
  Reader r{bytes, error};
  if (bytes.size() > kMidiFileLimit) return r.Fail("file larger than 64 MiB", 0);
  if (bytes.size() < 14 || bytes.substr(0, 4) != "MThd") return r.Fail("no MIDI file header (MThd)", 0);
  const std::uint32_t headerLength = r.Big(4, 4);
  if (headerLength < 6) return r.Fail("header length " + std::to_string(headerLength) + " is below 6", 4);
  if (headerLength > bytes.size() - 8) return r.Fail("header length " + std::to_string(headerLength) + " past the end of the file", 4);
  file.format = static_cast<int>(r.Big(8, 2));
  file.trackCount = static_cast<int>(r.Big(10, 2));
  const std::uint32_t division = r.Big(12, 2);
  if (file.format == 2) return r.Fail("format 2 (independent sequences) is not supported", 8);
  if (file.format > 2) return r.Fail("unknown format " + std::to_string(file.format), 8);
  if (division == 0) return r.Fail("division 0", 12);
  if (division & 0x8000) {
    const int fps = -static_cast<signed char>(static_cast<unsigned char>(division >> 8));
    file.ticksPerFrame = static_cast<int>(division & 0xFF);
    if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || file.ticksPerFrame == 0)
      return r.Fail("SMPTE division with " + std::to_string(fps) + " frames per second and " +
                        std::to_string(file.ticksPerFrame) + " ticks per frame",
                    12);
    file.framesPerSecond = fps;
  } else {
    file.ticksPerQuarter = static_cast<int>(division);
  }

  std::vector<MidiFileEvent> events;
  events.reserve(bytes.size() / 3);  // an event takes at least three bytes, most take four
  std::int64_t endTick = 0;
  std::size_t at = 8 + headerLength;
  int track = 0;
  while (at < bytes.size()) {
    // After the tracks, what is no whole chunk is read past (files in use end with padding
    // or a truncated chunk of another kind); a track cut short is an error.
    const bool whole = bytes.size() - at >= 8 && (bytes.substr(at, 4) == "MTrk" || r.Big(at + 4, 4) <= bytes.size() - at - 8);
    if (!whole && track > 0) {
      file.warnings.push_back(std::to_string(bytes.size() - at) + " bytes after the last chunk at byte " +
                              std::to_string(at) + " ignored");
      break;
    }
    if (bytes.size() - at < 8) return r.Fail("chunk header past the end of the file", at);
    const std::string_view type = bytes.substr(at, 4);
    const std::uint32_t length = r.Big(at + 4, 4);
    if (length > bytes.size() - at - 8)
      return r.Fail("chunk length " + std::to_string(length) + " past the end of the file", at + 4);
    if (type == "MTrk" && !ReadTrack(r, at + 8, at + 8 + length, track++, events, endTick)) return false;
    at += 8 + length;  // chunks of other types are skipped
  }
  if (track == 0) return r.Fail("no track (MTrk)", 8 + headerLength);
  std::stable_sort(events.begin(), events.end(), [](const MidiFileEvent& a, const MidiFileEvent& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    if (Rank(a) != Rank(b)) return Rank(a) < Rank(b);
    return a.track < b.track;
  });
  file.events = std::move(events);
  file.endTick = endTick;
  return true;
}

}  // namespace veltrano
