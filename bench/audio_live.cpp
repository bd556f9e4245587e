// Live naming from sound against MIDI, in one run, on tunes rendered to sound (bench/
// audio_live.sh): each recording is fed to the live analyzer and note follower in blocks
// of 256 samples at 48 kHz, as a sound input is, and each written chord (abc2midi's chord
// channel) is looked for in what the follower names:
//  - named: the share of written chords the sound names (root, third and seventh as
//    written) before the next one starts;
//  - latency: from the written onset to the first hop that names it (median, 90th
//    percentile), plus one audio buffer; MIDI input names each at its note-on (0 ms);
//  - CPU: the analysis's time per second of sound, as a share of one core;
//  - allocations: on the analysing thread while it feeds and follows (must be 0).
//
//   audio_live LIST    LIST: WAV-FILE MIDI-FILE per line (48 kHz mono or stereo)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/chart_mode.h"
#include "bench/written_chords.h"
#include "engine/chord_analysis.h"
#include "input/audio_notes.h"
#include "platform/audio_file.h"
#include "platform/process.h"
#include "tests/support/allocation_counter.h"

namespace veltrano {
namespace {

// Root, third and seventh, as the chart scores compare them; "" for no chord.
std::string Parts(const std::vector<int>& notes) {
  if (notes.size() < 3) return "";
  const std::optional<ChordResult> r = NameChord(std::span<const int>(notes), ChordStyle::Standard);
  if (!r || r->kind != ChordKind::Named) return "";
  std::string third = "-", seventh = "-";
  for (const ChordTone& t : r->tones) {
    if (t.label == "3" || t.label == "b3") third = t.label;
    if (t.label == "7" || t.label == "b7" || t.label == "bb7") seventh = t.label;
  }
  return std::to_string(r->rootPc) + third + seventh;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace
}  // namespace veltrano

int main(int argc, char** argv) {
  using namespace veltrano;
  if (argc != 2) {
    std::fprintf(stderr, "usage: audio_live LIST\n");
    return 2;
  }
  constexpr size_t kBlock = 256;
  std::ifstream list(argv[1]);
  std::string line;
  long written = 0, named = 0, allocations = 0;
  std::vector<double> latencies;
  double soundSeconds = 0, busySeconds = 0;
  int tunes = 0;
  double rate = 0;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    std::string wavPath, midPath;
    if (!(fields >> wavPath >> midPath)) continue;
    std::string bytes, error;
    MidiFile file;
    if (!platform::ReadWholeFile(midPath, kMidiFileLimit, bytes, error) || !ReadMidiFile(bytes, file, error)) {
      std::fprintf(stderr, "audio_live: %s: %s\n", midPath.c_str(), error.c_str());
      return 2;
    }
    const int channel = ChordChannel(file);
    if (channel < 0) continue;
    std::array<bool, 16> symbols{};
    symbols[static_cast<size_t>(channel)] = true;
    const std::vector<SoundingSet> hits = SoundingSets(file, symbols);
    std::vector<float> samples;
    platform::AudioFileSink sink;
    sink.begin = [&](const platform::AudioFileFormat& f) {
      rate = f.sampleRate;
      return true;
    };
    sink.samples = [&](const float* s, size_t n) { samples.insert(samples.end(), s, s + n); };
    if (!platform::ReadAudioFile(wavPath, sink, error)) {
      std::fprintf(stderr, "audio_live: %s: %s\n", wavPath.c_str(), error.c_str());
      return 2;
    }
    // The live path, timed and watched for allocations; what it names is kept by hop.
    AudioAnalyzer analyzer(rate);
    AudioNoteFollower follower;
    std::vector<std::pair<double, NoteMask>> changes;  // the follower's set from then on
    const auto began = std::chrono::steady_clock::now();
    gAllocations = 0;
    for (size_t at = 0; at < samples.size(); at += kBlock) {
      const float* p = samples.data() + at;
      size_t left = std::min(kBlock, samples.size() - at);
      tCounting = true;
      while (left > 0) {
        const size_t used = analyzer.Feed(p, left);
        p += used, left -= used;
        if (analyzer.HasFrame() && follower.Add(analyzer.Frame())) {
          tCounting = false;
          changes.push_back({analyzer.Frame().seconds, follower.Notes()});
          tCounting = true;
        }
      }
      tCounting = false;
    }
    busySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    allocations += gAllocations.load();
    soundSeconds += static_cast<double>(samples.size()) / rate;
    // Each written chord: the first change that names it before the next chord.
    std::vector<std::string> named_;
    named_.reserve(changes.size());
    for (const auto& [t, notes] : changes) named_.push_back(Parts(notes.Notes()));
    for (size_t h = 0; h + 1 < hits.size(); ++h) {
      const std::string want = Parts(hits[h].notes.Notes());
      if (want.empty()) continue;
      ++written;
      const double from = hits[h].seconds, to = hits[h + 1].seconds;
      // What sounded at the onset counts too (the same chord struck again).
      std::optional<double> found;
      for (size_t c = 0; c < changes.size(); ++c) {
        const double start = changes[c].first, end = c + 1 < changes.size() ? changes[c + 1].first : 1e9;
        if (end <= from || start >= to) continue;
        if (named_[c] == want) {
          found = std::max(0.0, start - from);
          break;
        }
      }
      if (found) {
        ++named;
        latencies.push_back(*found);
      }
    }
    ++tunes;
  }
  if (written == 0) {
    std::fprintf(stderr, "audio_live: no written chords in %s\n", argv[1]);
    return 2;
  }
  const double buffer = static_cast<double>(kBlock) / rate;
  std::printf("%d recordings, %.0f s of sound at %.0f Hz, %ld written chords\n", tunes, soundSeconds, rate, written);
  std::printf("sound input: named %.1f%%; latency from the onset to the name: median %.0f ms, 90th percentile %.0f ms "
              "(with one %.1f ms buffer)\n",
              100.0 * static_cast<double>(named) / static_cast<double>(written), 1000 * (Percentile(latencies, 0.5) + buffer),
              1000 * (Percentile(latencies, 0.9) + buffer), 1000 * buffer);
  std::printf("MIDI input:  named at each note-on: 0 ms of analysis\n");
  std::printf("analysis: %.2f%% of one core (%.3f s for %.0f s of sound); allocations while analysing: %ld\n",
              100.0 * busySeconds / soundSeconds, busySeconds, soundSeconds, allocations);
  return allocations == 0 ? 0 : 1;
}
