// `--chart FILE.mid [--key ID|detect] [--json] [--min-ms N] [--channels LIST] [--include-drums]`:
// the chords of a Standard MIDI File, found by the same note state and chord engine as
// the live program, printed as a chart of bars or as one JSON line per chord.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/key_detect.h"
#include "input/midi_file.h"

namespace veltrano {

struct ChartOptions {
  std::string keyId;           // empty: the file's first key signature, else no key
  bool keyGiven = false;
  bool detectKey = false;      // --key detect: the key found from the notes as they come
  KeyDetectorOptions keyDetector;  // how it is found
  bool json = false;
  int minMs = 80;              // a sounding set must last this long to count
  int pickupBeats = -1;        // --pickup: beats before the first bar line; -1 infers it
  std::array<bool, 16> channels{};  // taken channels, 0-based
};

// One chord of the chart (or no chord: N.C.), merged with its equal neighbours.
struct ChartChord {
  double start = 0, end = 0;   // seconds
  int bar = 1;
  double beat = 1;             // 1-based, fractional between beats
  std::vector<int> notes;      // empty for N.C.
  std::string symbol;          // spelled for the key; "N.C." for no chord
  std::string keyId;           // with --key detect: the key it was spelled in ("" none yet)
};

struct Chart {
  std::string keyId;
  std::string keySource;       // "--key", "key signature", "detected" or "" for none
  double firstTempo = 120;     // quarter notes per minute
  int numerator = 4, denominator = 4;  // the first time signature
  double pickupBeats = 0;            // beats before bar 1 (bar 0, the pickup); halves inferred
  bool pickupInferred = false;       // found from the music, not from --pickup
  int firstBar = 1;                  // 0 with a pickup
  std::vector<ChartChord> chords;
  // Each bar's chords in order: the one sounding at its start, then those starting in it.
  std::vector<std::vector<std::string>> bars;
  std::vector<std::string> barKeys;  // with --key detect: each bar's key (its first chord's)
  std::string endKeyId;              // with --key detect: the key once the whole file is heard
  bool cut = false;  // the music goes on past kMaxChartBars
};

// A file can hold years of silence in a few bytes: the chart lists at most this many bars.
inline constexpr int kMaxChartBars = 100000;

// Every change of the sounding notes on the taken channels, through the live program's
// note handling: the tick, its time, and the set from then on (silence at tick 0 first).
struct SoundingSet {
  std::int64_t tick = 0;
  double seconds = 0;
  std::set<int> notes;
};
std::vector<SoundingSet> SoundingSets(const MidiFile& file, const std::array<bool, 16>& channels);

Chart BuildChart(const MidiFile& file, const ChartOptions& options);
std::string ChartText(const Chart& chart);
std::string ChartJsonLines(const Chart& chart);
int RunChartMode(int argc, char** argv, int optionIndex);

}  // namespace veltrano
