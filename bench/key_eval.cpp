// Scores Key: Detect on tunes with known keys, side by side with a plain whole-piece
// Krumhansl-Schmuckler correlation computed in the same run.
//
//   key_eval LIST [--half-life S] [--margin M] [--hold S] [--profiles as|kk] [--require-score X]
//            [--require-chords P] [--quiet]
//
// LIST has one tune per line: MIDI-FILE KEY-ID FLAGS TITLE... (FLAGS: "-" or a comma list
// holding "modal"). For each tune:
//  - the whole-tune key of the live detector: the key it showed for the longest time;
//  - the baseline: the one key whose Krumhansl-Kessler profile correlates best with the
//    whole piece's pitch classes weighted by duration;
//  - the chords after the first four bars: how many were spelled in the right key (the key
//    known from what came before, as live), and how many came out spelled as in that key.
// Keys score 1 when right, 0.5 for the dominant or subdominant, 0.3 for the relative, 0.2
// for the parallel key, else 0. --require-score X exits 1 when the detector's mean is below X,
// --require-chords P when less than P percent of the chords after bar 4 had the right key.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/chart_mode.h"
#include "engine/chord_analysis.h"
#include "engine/chord_display.h"
#include "engine/key_context.h"
#include "engine/note_names.h"
#include "platform/process.h"

namespace veltrano {
namespace {

double KeyScore(const KeyInfo* truth, const KeyInfo* found) {
  if (found == nullptr) return 0;
  const int t = PitchClassOfName(truth->tonic), f = PitchClassOfName(found->tonic);
  const int up = Mod(f - t, 12);
  if (found->minor == truth->minor) {
    if (up == 0) return 1;
    if (up == 7 || up == 5) return 0.5;
    return 0;
  }
  if (up == 0) return 0.2;
  if (!truth->minor && up == 9) return 0.3;  // C major, A minor found
  if (truth->minor && up == 3) return 0.3;   // A minor, C major found
  return 0;
}

struct Tally {
  int tunes = 0;
  double live = 0, baseline = 0;
  long chords = 0, keyRight = 0, spelledRight = 0;
  void Add(const Tally& t) {
    tunes += t.tunes;
    live += t.live;
    baseline += t.baseline;
    chords += t.chords;
    keyRight += t.keyRight;
    spelledRight += t.spelledRight;
  }
  void Print(const char* name) const {
    if (tunes == 0) return;
    std::printf("%-26s tunes %3d  detector %.3f  baseline %.3f  chords after bar 4: %ld, key right %.1f%%, spelled right %.1f%%\n",
                name, tunes, live / tunes, baseline / tunes, chords,
                chords ? 100.0 * static_cast<double>(keyRight) / static_cast<double>(chords) : 0.0,
                chords ? 100.0 * static_cast<double>(spelledRight) / static_cast<double>(chords) : 0.0);
  }
};

int Usage() {
  std::fprintf(stderr, "usage: key_eval LIST [--half-life S] [--margin M] [--hold S] [--profiles as|kk] "
                       "[--require-score X] [--require-chords P] [--quiet]\n");
  return 2;
}

}  // namespace
}  // namespace veltrano

int main(int argc, char** argv) {
  using namespace veltrano;
  if (argc < 2) return Usage();
  ChartOptions live;
  live.detectKey = true;
  for (int c = 0; c < 16; ++c) live.channels[static_cast<size_t>(c)] = c != 9;
  double required = -1, requiredChords = -1;
  bool quiet = false;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quiet") {
      quiet = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const double value = std::atof(argv[++i]);
    if (arg == "--half-life") live.keyDetector.halfLifeSeconds = value;
    else if (arg == "--margin") live.keyDetector.margin = value;
    else if (arg == "--hold") live.keyDetector.holdSeconds = value;
    else if (arg == "--require-score") required = value;
    else if (arg == "--require-chords") requiredChords = value;
    else if (arg == "--profiles")
      live.keyDetector.profiles = std::string(argv[i]) == "kk" ? KeyProfiles::KrumhanslKessler : KeyProfiles::AlbrechtShanahan;
    else return Usage();
  }
  // The baseline: the same profile, never fading, the best key at once.
  ChartOptions whole = live;
  whole.keyDetector = {KeyProfiles::KrumhanslKessler, 1e12, 0, 0, 0};

  std::ifstream list(argv[1]);
  if (!list) {
    std::fprintf(stderr, "key_eval: cannot read %s\n", argv[1]);
    return 2;
  }
  Tally all, tonal, modal;
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    std::string path, keyId, flags, title;
    if (!(fields >> path >> keyId >> flags)) continue;
    std::getline(fields, title);
    const KeyInfo* truth = FindKey(keyId);
    std::string bytes, error;
    MidiFile file;
    if (truth == nullptr || !platform::ReadWholeFile(path, kMidiFileLimit, bytes, error) || !ReadMidiFile(bytes, file, error)) {
      std::fprintf(stderr, "key_eval: %s (%s): %s\n", path.c_str(), keyId.c_str(), truth ? error.c_str() : "unknown key");
      return 2;
    }
    const Chart chart = BuildChart(file, live);
    const Chart plain = BuildChart(file, whole);

    Tally t;
    t.tunes = 1;
    std::map<std::string, double> held;  // seconds each key was shown
    for (const ChartChord& c : chart.chords)
      if (!c.keyId.empty()) held[c.keyId] += c.end - c.start;
    std::string longest;
    for (const auto& [id, seconds] : held)
      if (longest.empty() || seconds > held[longest]) longest = id;
    t.live = KeyScore(truth, FindKey(longest));
    t.baseline = KeyScore(truth, FindKey(plain.endKeyId));
    for (const ChartChord& c : chart.chords) {
      if (c.bar <= 4 || c.notes.empty() || c.symbol == "N.C.") continue;
      const std::optional<ChordResult> result = AnalyzeChord(std::span<const int>(c.notes));
      if (!result) continue;
      ++t.chords;
      if (c.keyId == truth->id) ++t.keyRight;
      if (c.symbol == DisplaySymbol(*result, truth->id)) ++t.spelledRight;
    }
    if (!quiet)
      std::printf("%-4s detector %-4s (%.1f) baseline %-4s (%.1f) chords %3ld key %5.1f%% spelled %5.1f%%  %s\n", keyId.c_str(),
                  longest.empty() ? "-" : longest.c_str(), t.live, plain.endKeyId.empty() ? "-" : plain.endKeyId.c_str(),
                  t.baseline, t.chords, t.chords ? 100.0 * static_cast<double>(t.keyRight) / static_cast<double>(t.chords) : 0.0,
                  t.chords ? 100.0 * static_cast<double>(t.spelledRight) / static_cast<double>(t.chords) : 0.0, title.c_str());
    all.Add(t);
    (flags.find("modal") != std::string::npos ? modal : tonal).Add(t);
  }
  tonal.Print("major and minor tunes");
  modal.Print("modal tunes");
  all.Print("all tunes");
  if (all.tunes == 0) {
    std::fprintf(stderr, "key_eval: no tunes in %s\n", argv[1]);
    return 2;
  }
  const double keyShare = all.chords ? 100.0 * static_cast<double>(all.keyRight) / static_cast<double>(all.chords) : 0;
  return (required >= 0 && all.live / all.tunes < required) || (requiredChords >= 0 && keyShare < requiredChords) ? 1 : 0;
}
