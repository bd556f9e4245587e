// `--chart FILE.mid [--key ID|detect] [--json] [--min-ms N] [--channels LIST] [--melody LIST|none]
// [--include-drums]`: the chords of a Standard MIDI File, found by the same note state and
// chord engine as the live program, printed as a chart of bars or as one JSON line per set.
#pragma once

#include <array>
#include <bit>
#include <memory>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/key_detect.h"
#include "engine/name_style.h"
#include "engine/transposition.h"
#include "input/note_mask.h"
#include "input/midi_file.h"
#include "input/channel_rules.h"
#include "input/note_state.h"

namespace veltrano {

struct ChartOptions {
  std::string keyId;           // empty: the file's first key signature, else no key
  bool keyGiven = false;
  bool detectKey = false;      // --key detect: the key found from the notes as they come
  KeyDetectorOptions keyDetector;  // how it is found
  bool json = false;
  bool numerals = false;       // --numerals: each chord's numeral after it in the text chart
  bool figures = false;        // --figures: numerals with inversion figures (V65)
  NameStyle names;             // --style, --note-names: the symbols as the player reads them
  Transposition transposition = Transposition::Concert;  // --transpose: as that instrument reads them
  int minMs = 80;              // a sounding set must last this long to count
  int pickupBeats = -1;        // --pickup: beats before the first bar line; -1 infers it
  std::array<bool, 16> channels{};  // taken channels, 0-based
  bool melodyGiven = false;    // --melody: these channels are the melody (none: no melody)
  std::array<bool, 16> melody{};
};

// One chord of the chart (or no chord: N.C.), merged with its equal neighbours.
struct ChartChord {
  double start = 0, end = 0;   // seconds
  int bar = 1;
  double beat = 1;             // 1-based, fractional between beats
  std::vector<int> notes;      // empty for N.C.
  std::string symbol;          // spelled for the key; "N.C." for no chord
  std::string keyId;           // with --key detect: the key it was spelled in ("" none yet)
  std::string numeral;         // in that key; empty without a key or a chord
  std::int64_t startTick = 0, endTick = 0;  // the file's ticks
  // False for a set that is no chord change: a single note or an interval, or a reading
  // shorter than a beat between two of one chord. A change lasts until the next change.
  bool change = true;
};

// A change of tempo after the music has begun, where it happens.
struct ChartTempo {
  int bar = 1;
  double beat = 1;
  double bpm = 120;
};

// A bar of the chart: its meter, and for the pickup how many beats of it sound.
struct ChartBar {
  int numerator = 4, denominator = 4;
  double beats = 4;
};

// Where a chart's key came from: none, --key, the file's key signature, or the notes.
enum class ChartKeySource : std::uint8_t { None, Option, Signature, Detected };

struct Chart {
  std::string keyId;
  ChartKeySource keySource = ChartKeySource::None;
  double firstTempo = 120;     // quarter notes per minute, when the music begins
  std::vector<ChartTempo> tempos;  // the changes after that
  std::vector<int> melodyChannels;  // 0-based: the channels taken as the melody
  int numerator = 4, denominator = 4;  // the first time signature
  double pickupBeats = 0;            // beats of the meter's note value before bar 1 (bar 0, the
                                     // pickup); halves inferred
  bool pickupInferred = false;       // found from the music, not from --pickup
  bool pickupFromFirstBeat = false;  // a recording's, from --first-beat
  int firstBar = 1;                  // 0 with a pickup
  std::vector<ChartChord> chords;
  // Each bar's chords in order: the one sounding at its start, then those starting in it.
  std::vector<std::vector<std::string>> bars;
  std::vector<std::string> barKeys;  // with --key detect: each bar's key (its first chord's)
  std::vector<ChartBar> barMeters;   // each bar's meter, as `bars`
  std::string endKeyId;              // with --key detect: the key once the whole file is heard
  bool cut = false;  // the music goes on past kMaxChartBars
  bool tooManyChords = false;  // more than kMaxChartChords: the chart is not made
  bool figures = false;        // numerals with inversion figures
  ChordStyle style = ChordStyle::Standard;  // the chords are read for this style
  Transposition transposition = Transposition::Concert;  // the symbols are written for that instrument
};

// A file can hold years of silence in a few bytes: the chart lists at most this many bars.
inline constexpr int kMaxChartBars = 100000;

// Which channels are read as the harmony and which as the melody; the melody's notes
// join the harmony's only where the file has no chords of its own (a bass line alone).
struct ChannelPlan {
  std::array<bool, 16> harmony{}, melody{};
  bool melodyJoins = true;
  std::int64_t firstNote = -1;  // the first note's tick on the taken channels; -1: none
};

// Every change of the set a chord is named from, through the live program's note
// handling: the tick, its time, and the set from then on (silence at tick 0 first).
struct SoundingSet {
  std::int64_t tick = 0;
  double seconds = 0;
  NoteMask notes;
};
struct MidiTimeMap;
class SoundingSetReader {
 public:
  SoundingSetReader(const MidiFile& file, const std::array<bool, 16>& channels);
  SoundingSetReader(const MidiFile& file, const ChannelPlan& plan);
  ~SoundingSetReader();
  bool Next(SoundingSet& set);  // false after the last

 private:
  MidiChannelReader reader_;
  std::unique_ptr<MidiTimeMap> time_;
  ChannelPlan plan_;
  std::array<FixedChannel, 16> state_{};  // the live program's note rules, on bits
  std::vector<std::uint32_t> messages_;
  NoteMask last_;
  bool first_ = true;
};
std::vector<SoundingSet> SoundingSets(const MidiFile& file, const std::array<bool, 16>& channels);

// A chart holds at most this many chords (days of music): past it the file is refused,
// so that memory stays bounded for any file.
inline constexpr size_t kMaxChartChords = 500000;

Chart BuildChart(const MidiFile& file, const ChartOptions& options);
std::string ChartText(const Chart& chart);
std::string ChartJsonLines(const Chart& chart);
int RunChartMode(int argc, char** argv, int optionIndex);

}  // namespace veltrano
