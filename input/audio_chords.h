// From a recording's analysed frames to a chart's material: the beats (tempo and phase by
// dynamic programming over the onset strength), the bar's length and its first downbeat
// (where the chords change), and a chord on each half beat (note-weight chroma and bass against
// chord templates, smoothed by Viterbi), each given as the notes a chart names it from.
#pragma once

#include <vector>

#include "input/audio_notes.h"

namespace veltrano {

struct AudioBeats {
  std::vector<double> seconds;  // every beat, rising; the first at or before 0
  double bpm = 120;
  int beatsPerBar = 4;
  int firstDownbeat = 0;        // index into `seconds` of a beat 1
};

// Beats found in `frames` (the analyzer's, `hopSeconds` apart). With `bpm` > 0 the beats
// are given instead: `bpm` apart from `firstBeat` (a downbeat), out to both ends.
AudioBeats FindBeats(const std::vector<AudioFrame>& frames, double hopSeconds, double lagSeconds, double bpm = 0,
                     double firstBeat = 0);

// The beats split in `parts` equal spans each: where a chord may change.
std::vector<double> SplitBeats(const std::vector<double>& beats, int parts);

// The chord of each span [times[i], times[i+1]): its notes (empty: no chord).
std::vector<NoteMask> SpanChords(const std::vector<AudioFrame>& frames, double lagSeconds, const std::vector<double>& times,
                                 float gateDb);

// The bar's length and first downbeat from where the chords change (`chords` of the beats
// split in `parts`); with `keepDownbeat` only the length (the downbeat was given).
void PlaceBars(const std::vector<NoteMask>& chords, int parts, AudioBeats& beats, bool keepDownbeat = false);

}  // namespace veltrano
