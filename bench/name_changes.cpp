// How often the shown chord name changes while MIDI files play, with and without Steady
// names and Harmony only: every change of the sounding notes goes through the program's
// note handling and the rules the window's names follow, on the files' own times.
//
//   name_changes FILE.mid...
//
// A name is the chord symbol of the named notes ("" for silence and for notes that name
// no chord); a change is a new name. Per file and in total: the seconds from the first
// note to the last, and the changes per second.
#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "app/chart_mode.h"
#include "engine/chord_analysis.h"
#include "engine/chord_display.h"
#include "input/harmony_hold.h"
#include "input/name_follower.h"
#include "platform/process.h"

namespace veltrano {
namespace {

std::string NameOf(const std::set<int>& notes) {
  const std::vector<int> list(notes.begin(), notes.end());
  const std::optional<ChordResult> result = AnalyzeChord(std::span<const int>(list));
  return result ? DisplaySymbol(*result, "") : "";
}

// The name changes while `sets` play, following them as the window does.
long CountChanges(const std::vector<SoundingSet>& sets, bool steady, bool harmonyOnly) {
  NameFollower follower;
  HarmonyHold harmony;
  std::string shown;
  long changes = 0;
  auto show = [&] {
    std::set<int> named = follower.Named();
    if (harmonyOnly) {
      const std::vector<int> held =
          harmony.Follow(NoteMask::Of(named), [](const NoteMask& notes) { return NamedChordRoot(notes.Notes()); }).Notes();
      named = std::set<int>(held.begin(), held.end());
    }
    std::string name = NameOf(named);
    if (name != shown) ++changes;
    shown = std::move(name);
  };
  for (const SoundingSet& set : sets) {
    if (follower.Waiting() && follower.DueAt() <= set.seconds && follower.Due(follower.DueAt())) show();
    const std::vector<int> list = set.notes.Notes();
    if (follower.Follow(std::set<int>(list.begin(), list.end()), set.seconds, steady)) show();
  }
  if (follower.Due(follower.DueAt())) show();
  return changes;
}

}  // namespace
}  // namespace veltrano

int main(int argc, char** argv) {
  using namespace veltrano;
  if (argc < 2) {
    std::fprintf(stderr, "usage: name_changes FILE.mid...\n");
    return 2;
  }
  std::array<bool, 16> channels{};
  for (int c = 0; c < 16; ++c) channels[static_cast<size_t>(c)] = c != 9;
  double seconds = 0;
  std::array<double, 4> total{};  // immediate, Steady names, Harmony only, both
  for (int i = 1; i < argc; ++i) {
    std::string bytes, error;
    MidiFile file;
    if (!platform::ReadWholeFile(argv[i], kMidiFileLimit, bytes, error) || !ReadMidiFile(bytes, file, error)) {
      std::fprintf(stderr, "name_changes: %s: %s\n", argv[i], error.c_str());
      return 2;
    }
    const std::vector<SoundingSet> sets = SoundingSets(file, channels);
    if (sets.size() < 2) continue;
    const double length = sets.back().seconds - sets[1].seconds;
    std::array<double, 4> counts{};
    for (size_t k = 0; k < 4; ++k) counts[k] = static_cast<double>(CountChanges(sets, k % 2 == 1, k >= 2));
    const std::string path = argv[i];
    const double per = length > 0 ? 1 / length : 0;
    std::printf("%8.1f s  %6.2f changes/s  %6.2f with Steady names  %6.2f with Harmony only  %6.2f with both  %s\n", length,
                counts[0] * per, counts[1] * per, counts[2] * per, counts[3] * per, path.substr(path.find_last_of('/') + 1).c_str());
    seconds += length;
    for (size_t k = 0; k < 4; ++k) total[k] += counts[k];
  }
  if (seconds > 0)
    std::printf("%8.1f s  %6.2f changes/s  %6.2f with Steady names  %6.2f with Harmony only  %6.2f with both  all files\n",
                seconds, total[0] / seconds, total[1] / seconds, total[2] / seconds, total[3] / seconds);
  return 0;
}
