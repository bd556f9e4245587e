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

// One track read event by event: where it is, its running status and its time.
struct TrackCursor {
  std::size_t at = 0, end = 0;
  std::int64_t tick = 0;
  int running = 0;
  std::uint32_t track = 0;
};

enum class Step { Channel, Meta, Skipped, End, Error };

// Reads the cursor's next event: a channel message into `message`, a tempo, time or key
// signature into `meta`; End at the end of the track (or its end-of-track event).
Step NextEvent(Reader& r, TrackCursor& c, std::uint32_t& message, MidiFileEvent& meta) {
  if (c.at >= c.end) return Step::End;
  std::uint32_t delta = 0;
  if (!r.Number(c.at, c.end, delta)) return Step::Error;
  c.tick += delta;
  if (c.at >= c.end) return r.Fail("event past the end of its track", c.at), Step::Error;
  const std::size_t eventAt = c.at;
  int status = static_cast<unsigned char>(r.bytes[c.at]);
  if (status < 0x80) {
    if (c.running == 0) return r.Fail("running status with no status before it", c.at), Step::Error;
    status = c.running;
  } else {
    ++c.at;
  }
  if (status == platform::midi::kReset) {  // a meta event
    // Meta and system exclusive events leave running status as it was: the standard says
    // they cancel it, but many files in use go on with data bytes after them.
    if (c.at >= c.end) return r.Fail("meta event past the end of its track", eventAt), Step::Error;
    const int type = static_cast<unsigned char>(r.bytes[c.at++]);
    std::uint32_t length = 0;
    if (!r.Number(c.at, c.end, length)) return Step::Error;
    if (length > c.end - c.at)
      return r.Fail("meta event length " + std::to_string(length) + " past the end of its track", eventAt), Step::Error;
    const std::size_t at = c.at;
    c.at += length;
    if (type == 0x2F) {  // end of track
      c.at = c.end;
      return Step::End;
    }
    meta = MidiFileEvent{};
    meta.tick = c.tick;
    meta.track = static_cast<int>(c.track);
    if (type == 0x51 && length >= 3) {
      meta.kind = MidiFileEvent::Kind::Tempo;
      meta.microsPerQuarter = static_cast<int>(r.Big(at, 3));
      return meta.microsPerQuarter > 0 ? Step::Meta : Step::Skipped;
    }
    if (type == 0x58 && length >= 2) {
      meta.kind = MidiFileEvent::Kind::TimeSignature;
      meta.numerator = static_cast<unsigned char>(r.bytes[at]);
      const int power = static_cast<unsigned char>(r.bytes[at + 1]);
      if (meta.numerator == 0 || power > 6) return Step::Skipped;
      meta.denominator = 1 << power;
      return Step::Meta;
    }
    if (type == 0x59 && length >= 2) {
      meta.kind = MidiFileEvent::Kind::KeySignature;
      meta.sharps = static_cast<signed char>(r.bytes[at]);
      meta.minor = r.bytes[at + 1] != 0;
      return meta.sharps >= -7 && meta.sharps <= 7 ? Step::Meta : Step::Skipped;
    }
    return Step::Skipped;
  }
  if (status == platform::midi::kSystemExclusive || status == platform::midi::kEndOfExclusive) {
    std::uint32_t length = 0;
    if (!r.Number(c.at, c.end, length)) return Step::Error;
    if (length > c.end - c.at)
      return r.Fail("system exclusive length " + std::to_string(length) + " past the end of its track", eventAt), Step::Error;
    c.at += length;
    return Step::Skipped;
  }
  if (status >= platform::midi::kSystemExclusive) {
    c.running = 0;
    const int size = SystemDataBytes(status);
    if (static_cast<std::size_t>(size) > c.end - c.at) return r.Fail("event past the end of its track", eventAt), Step::Error;
    c.at += static_cast<std::size_t>(size);
    return Step::Skipped;
  }
  c.running = status;
  const int kind = status & platform::midi::kKindMask;
  const std::size_t size = kind == platform::midi::kProgramChange || kind == platform::midi::kChannelPressure ? 1 : 2;
  if (size > c.end - c.at) return r.Fail("event past the end of its track", eventAt), Step::Error;
  const int data1 = static_cast<unsigned char>(r.bytes[c.at]);
  const int data2 = size == 2 ? static_cast<unsigned char>(r.bytes[c.at + 1]) : 0;
  if ((data1 | data2) & 0x80) return r.Fail("data byte with its top bit set", c.at), Step::Error;
  c.at += size;
  message = static_cast<std::uint32_t>(status) | static_cast<std::uint32_t>(data1) << 8 | static_cast<std::uint32_t>(data2) << 16;
  return Step::Channel;
}

// Reads a whole track: its meta events kept, its channel messages counted (they are read
// again in time order by MidiChannelReader).
bool ReadTrack(Reader& r, TrackCursor c, std::vector<MidiFileEvent>& meta, std::uint64_t& channelMessages,
               std::int64_t& endTick) {
  std::uint32_t message = 0;
  MidiFileEvent event;
  while (true) {
    const Step step = NextEvent(r, c, message, event);
    if (step == Step::Error) return false;
    if (step == Step::End) break;
    if (step == Step::Meta) meta.push_back(event);
    if (step == Step::Channel) ++channelMessages;
  }
  endTick = std::max(endTick, c.tick);
  return true;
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
  std::int64_t endTick = 0;
  std::size_t at = 8 + headerLength;
  std::uint32_t track = 0;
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
    if (type == "MTrk") {
      TrackCursor cursor;
      cursor.at = at + 8;
      cursor.end = at + 8 + length;
      cursor.track = track++;
      const std::uint64_t before = file.channelMessages;
      if (!ReadTrack(r, cursor, events, file.channelMessages, endTick)) return false;
      if (file.channelMessages > before) file.tracks.push_back({cursor.at, cursor.end, cursor.track});
    }
    at += 8 + length;  // chunks of other types are skipped
  }
  if (track == 0) return r.Fail("no track (MTrk)", 8 + headerLength);
  std::stable_sort(events.begin(), events.end(), [](const MidiFileEvent& a, const MidiFileEvent& b) {
    if (a.tick != b.tick) return a.tick < b.tick;
    return a.track < b.track;
  });
  file.events = std::move(events);
  file.endTick = endTick;
  file.bytes = std::string(bytes);
  return true;
}

// [Replay] Every track's cursor, the earliest first; at one tick, every track's note-offs
// (and note-ons of velocity 0) before the other messages, each part track by track.
struct MidiChannelReader::State {
  std::vector<TrackCursor> cursors;  // each parked on its next channel message
  std::vector<std::uint32_t> next;   // that message
  std::vector<std::size_t> heap;     // cursor indexes, a min-heap by (tick, track)
};

namespace {

bool Later(const MidiChannelReader::State& s, std::size_t a, std::size_t b) {
  const TrackCursor& x = s.cursors[a];
  const TrackCursor& y = s.cursors[b];
  return x.tick != y.tick ? x.tick > y.tick : x.track > y.track;
}

// Moves the cursor to its next channel message; false at the end of its track.
bool Advance(const std::string& bytes, TrackCursor& c, std::uint32_t& message) {
  std::string error;
  Reader r{bytes, error};
  MidiFileEvent meta;
  while (true) {
    const Step step = NextEvent(r, c, message, meta);
    if (step == Step::Channel) return true;
    if (step == Step::End || step == Step::Error) return false;
  }
}

bool IsNoteOff(std::uint32_t message) {
  const std::uint32_t kind = message & platform::midi::kKindMask;
  return kind == platform::midi::kNoteOff || (kind == platform::midi::kNoteOn && ((message >> 16) & platform::midi::kDataMask) == 0);
}

}  // namespace

MidiChannelReader::MidiChannelReader(const MidiFile& file) : file_(file), state_(std::make_unique<State>()) {
  for (const MidiFile::Track& t : file.tracks) {
    TrackCursor c;
    c.at = t.begin;
    c.end = t.end;
    c.track = t.index;
    std::uint32_t message = 0;
    if (!Advance(file.bytes, c, message)) continue;
    state_->cursors.push_back(c);
    state_->next.push_back(message);
  }
  for (std::size_t i = 0; i < state_->cursors.size(); ++i) state_->heap.push_back(i);
  auto later = [this](std::size_t a, std::size_t b) { return Later(*state_, a, b); };
  std::make_heap(state_->heap.begin(), state_->heap.end(), later);
}

MidiChannelReader::~MidiChannelReader() = default;

bool MidiChannelReader::Next(std::int64_t& tick, std::vector<std::uint32_t>& messages) {
  State& s = *state_;
  messages.clear();
  if (s.heap.empty()) return false;
  auto later = [&s](std::size_t a, std::size_t b) { return Later(s, a, b); };
  tick = s.cursors[s.heap.front()].tick;
  // The tracks with messages at this tick, in track order, and each one's messages there.
  std::vector<std::size_t>& here = here_;
  here.clear();
  while (!s.heap.empty() && s.cursors[s.heap.front()].tick == tick) {
    std::pop_heap(s.heap.begin(), s.heap.end(), later);
    here.push_back(s.heap.back());
    s.heap.pop_back();
  }
  std::vector<std::uint32_t>& rest = rest_;
  rest.clear();
  for (const std::size_t i : here) {  // already in track order: the heap breaks ties by track
    TrackCursor& c = s.cursors[i];
    bool more = true;
    while (more && c.tick == tick) {
      (IsNoteOff(s.next[i]) ? messages : rest).push_back(s.next[i]);
      more = Advance(file_.bytes, c, s.next[i]);
    }
    if (more) {
      s.heap.push_back(i);
      std::push_heap(s.heap.begin(), s.heap.end(), later);
    }
  }
  messages.insert(messages.end(), rest.begin(), rest.end());
  return true;
}

}  // namespace veltrano
