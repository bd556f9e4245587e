// --chart of a recording (audio_chart.h): the file streamed through one analyzer whose
// frames are kept (88 weights a hop: about 65 MB an hour), then beats, chords and bars.
#include "app/audio_chart.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/chart_export.h"
#include "input/audio_chords.h"
#include "input/audio_notes.h"
#include "platform/audio_file.h"

namespace veltrano {
namespace {

// A recording's frames are kept for the beat tracker: past this the file is refused.
constexpr double kMaxAudioSeconds = 2 * 3600.0;
// A chord may change on each half beat.
constexpr int kSpansPerBeat = 2;
constexpr std::int64_t kTicksPerSpan = kAudioTicksPerBeat / kSpansPerBeat;

}  // namespace

bool LooksLikeMidi(std::string_view header) {
  return header.substr(0, 4) == "MThd" || (header.size() >= 12 && header.substr(0, 4) == "RIFF" && header.substr(8, 4) == "RMID");
}

bool ReadAudioChart(const std::string& path, const AudioChartOptions& options, AudioChartSource& source, std::string& error) {
  std::unique_ptr<AudioAnalyzer> analyzer;
  std::vector<AudioFrame> frames;
  std::string refused;
  platform::AudioFileSink sink;
  sink.begin = [&](const platform::AudioFileFormat& format) {
    if (format.sampleRate < 8000) {
      refused = "a sample rate of " + std::to_string(static_cast<long>(format.sampleRate)) + " Hz, below the 8,000 Hz a chart needs";
      return false;
    }
    if (format.frames > 0 && static_cast<double>(format.frames) / format.sampleRate > kMaxAudioSeconds) {
      refused = "longer than the two hours a chart reads";
      return false;
    }
    analyzer = std::make_unique<AudioAnalyzer>(format.sampleRate, kChartAnalysis);
    if (format.frames > 0) frames.reserve(static_cast<size_t>(static_cast<double>(format.frames) / format.sampleRate / analyzer->HopSeconds()) + 2);
    return true;
  };
  sink.samples = [&](const float* samples, size_t count) {
    if (!refused.empty()) return;
    while (count > 0) {
      const size_t used = analyzer->Feed(samples, count);
      samples += used, count -= used;
      if (analyzer->HasFrame()) frames.push_back(analyzer->Frame());
    }
    if (!frames.empty() && frames.back().seconds > kMaxAudioSeconds) refused = "longer than the two hours a chart reads";
  };
  if (!platform::ReadAudioFile(path, sink, error)) {
    if (error.empty()) error = refused;
    return false;
  }
  if (!refused.empty()) {
    error = refused;
    return false;
  }
  if (analyzer == nullptr) {
    error = "no sound in the file";
    return false;
  }
  source.seconds = frames.empty() ? 0 : frames.back().seconds;
  source.tuningCents = analyzer->TuningCents();

  AudioBeats beats = FindBeats(frames, analyzer->HopSeconds(), analyzer->LagSeconds(), options.bpm, options.firstBeat);
  // Silence is judged against the recording's own loudness (a quiet recording is still
  // music): 45 dB below the level its loudest twentieth of frames reach.
  std::vector<float> levels;
  levels.reserve(frames.size());
  for (const AudioFrame& f : frames) levels.push_back(f.rmsDb);
  float gate = options.gateDb;
  if (!levels.empty()) {
    const size_t at = levels.size() * 19 / 20;
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(at), levels.end());
    gate = std::max(-100.0f, levels[at] - 45.0f);
  }
  const std::vector<NoteMask> chords = SpanChords(frames, analyzer->LagSeconds(), SplitBeats(beats.seconds, kSpansPerBeat), gate);
  PlaceBars(chords, kSpansPerBeat, beats, options.bpm > 0);
  source.beats = beats.seconds;
  source.pickupBeats = beats.firstDownbeat % beats.beatsPerBar;

  // The chords as block chords on the beat grid, a beat being a quarter note.
  std::vector<Timed> events;
  events.push_back({0, 0, TempoBytes(static_cast<int>(std::lround(60e6 / beats.bpm)))});
  events.push_back({0, 0, TimeSignatureBytes(beats.beatsPerBar, 4)});
  for (size_t s = 0; s < chords.size();) {
    size_t e = s + 1;
    while (e < chords.size() && chords[e] == chords[s]) ++e;
    for (int note : chords[s].Notes()) {
      events.push_back({static_cast<std::int64_t>(s) * kTicksPerSpan, 2, std::string{'\x90', static_cast<char>(note), '\x50'}});
      events.push_back({static_cast<std::int64_t>(e) * kTicksPerSpan, 1, std::string{'\x80', static_cast<char>(note), '\x00'}});
    }
    s = e;
  }
  std::string division;
  division += static_cast<char>(kAudioTicksPerBeat >> 8);
  division += static_cast<char>(kAudioTicksPerBeat & 0xFF);
  if (!ReadMidiFile(FormatZeroMidiFile(std::move(events), division), source.file, error)) {
    error = "the chords found could not be charted: " + error;
    return false;
  }
  return true;
}

void RetimeAudioChart(Chart& chart, const AudioChartSource& source) {
  if (source.beats.size() < 2) return;
  auto at = [&](std::int64_t tick) {
    const double beat = static_cast<double>(tick) / kAudioTicksPerBeat;
    const size_t i = std::min(static_cast<size_t>(std::max(0.0, beat)), source.beats.size() - 2);
    const double t = source.beats[i] + (beat - static_cast<double>(i)) * (source.beats[i + 1] - source.beats[i]);
    return std::clamp(t, 0.0, source.seconds);
  };
  for (ChartChord& c : chart.chords) {
    c.start = at(c.startTick);
    c.end = at(c.endTick);
  }
}

}  // namespace veltrano
