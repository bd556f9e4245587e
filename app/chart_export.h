// A chart taken elsewhere: as a Standard MIDI File of block chords for a DAW, and as a
// MusicXML lead sheet for notation programs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/chart_mode.h"
#include "input/midi_file.h"

namespace veltrano {

// Format 0, the source file's division and ticks, its tempo changes and time signatures,
// the chart's key (each detected key where it changes) as key signatures, and each chord
// as a block chord on channel 1 from its start to its end; N.C. is silence.
std::string ChartMidiFile(const Chart& chart, const MidiFile& source);

// The pieces of such a file: an event's bytes at its tick, and a format-0 file of them
// (sorted by tick, then `order`) with `division` as the header's two bytes.
struct Timed {
  std::int64_t tick;
  int order;  // at one tick: meta events, then note-offs, then note-ons
  std::string bytes;
};
std::string FormatZeroMidiFile(std::vector<Timed> events, std::string_view division);
std::string TempoBytes(int microsPerQuarter);
std::string TimeSignatureBytes(int numerator, int denominator);

// MusicXML 4.0 partwise: one part, one measure per bar of the chart (the pickup as an
// implicit measure 0), the key and time signatures, and a <harmony> at each chord's beat
// (root step and alter, kind, bass, degrees for the tones beyond the kind). The melody is
// left out: each chord stands over the rests that last until the next one (a measure
// without a chord holds a whole-measure rest).
std::string ChartMusicXml(const Chart& chart, std::string_view title);

// Text for XML character data and attribute values: & < > " ' escaped, and characters
// XML 1.0 does not allow (control characters, unpaired surrogates as bytes) left out.
std::string XmlEscape(std::string_view text);

}  // namespace veltrano
