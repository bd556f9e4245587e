// `--chart` of a recording: the sound analysed into notes, the beats and bars found (or
// given), a chord on each half beat, and those chords written as a MIDI file on the beat grid,
// so that the chart of a recording is made by the same chart code as a MIDI file's, in
// every form. Then each chord's start and end are put back in the recording's seconds.
#pragma once

#include <string>
#include <vector>

#include "app/chart_mode.h"
#include "input/midi_file.h"

namespace veltrano {

struct AudioChartOptions {
  double bpm = 0;          // --tempo: with --first-beat, the beats given, not found
  double firstBeat = 0;    // --first-beat: seconds of a beat 1
  float gateDb = -100;     // quieter is always silence (N.C.); else silence is judged
                           // against the recording's loudness
};

// What the recording became: the file to chart, and where its beats fall.
struct AudioChartSource {
  MidiFile file;
  std::vector<double> beats;  // seconds of beat i, which is tick i * kAudioTicksPerBeat
  int pickupBeats = 0;        // beats before the first bar line
  double seconds = 0;         // the recording's length
  double tuningCents = 0;
};
inline constexpr int kAudioTicksPerBeat = 480;

// True when `header` (a file's first bytes) is a Standard MIDI File (or RIFF MIDI), which
// --chart reads as MIDI; anything else is read as sound.
bool LooksLikeMidi(std::string_view header);

// Reads and analyses the recording at `path`. False with the reason.
bool ReadAudioChart(const std::string& path, const AudioChartOptions& options, AudioChartSource& source,
                    std::string& error);

// The chart's times put back on the recording's clock (the beat grid's ticks to seconds).
void RetimeAudioChart(Chart& chart, const AudioChartSource& source);

}  // namespace veltrano
