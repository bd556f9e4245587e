// How well `--chart` reads real tunes: abc2midi plays a tune's written chord symbols as
// block chords on a channel of their own, so those chords are the written ones, at the
// times they were written. Against them, the chart of the whole texture (melody, bass and
// chords together, as the chart is made for a user's file):
//  - chords: the share of written chords whose chart chord at that time has the same root
//    and quality (the bass left aside);
//  - numerals: the same for the Roman numerals in the tune's key;
//  - bars: the share of changes of the written chord whose chart chord starts on beat 1
//    or on the middle of a bar (where folk tunes write their chords).
//
//   chart_eval LIST        LIST: MIDI-FILE KEY-ID FLAGS TITLE... per line (key_eval's list)
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "app/chart_mode.h"
#include "bench/written_chords.h"
#include "engine/chord_analysis.h"
#include "engine/roman_numeral.h"
#include "platform/process.h"

namespace veltrano {
namespace {

std::string Quality(const std::vector<int>& notes) {
  const std::optional<ChordResult> r = AnalyzeChord(std::span<const int>(notes));
  if (!r || r->kind != ChordKind::Named) return "";
  return std::to_string(r->rootPc) + ":" + r->suffix;
}

std::string Numeral(const std::vector<int>& notes, const std::string& key) {
  const std::optional<ChordResult> r = AnalyzeChord(std::span<const int>(notes));
  return r ? RomanNumeral(*r, key) : "";
}

// The chart chord sounding at `seconds`, or null.
const ChartChord* At(const Chart& chart, double seconds) {
  for (const ChartChord& c : chart.chords)
    if (c.start <= seconds + 1e-6 && seconds < c.end - 1e-6) return &c;
  return nullptr;
}

struct Tally {
  long written = 0, same = 0, numerals = 0, changes = 0, placed = 0;
  long entries = 0, noChord = 0;  // the chart's chords, and how many of them are N.C.
  void Add(const Tally& t) {
    entries += t.entries;
    noChord += t.noChord;
    written += t.written;
    same += t.same;
    numerals += t.numerals;
    changes += t.changes;
    placed += t.placed;
  }
};

// The chart against the written chords (`hits`: the chord channel's sets).
Tally Score(const Chart& chart, const std::vector<SoundingSet>& hits, const std::string& keyId) {
  Tally t;
  for (const ChartChord& c : chart.chords) {
    ++t.entries;
    if (c.symbol == "N.C.") ++t.noChord;
  }
  std::string last;
  for (size_t h = 0; h + 1 < hits.size(); ++h) {
    const std::vector<int> notes = hits[h].notes.Notes();
    const std::string quality = Quality(notes);
    if (quality.empty()) continue;  // the gaps between the hits
    ++t.written;
    // The chart's chord a little into the written one (the hit may start a moment late).
    const ChartChord* got = At(chart, std::min(hits[h].seconds + 0.05, (hits[h].seconds + hits[h + 1].seconds) / 2));
    if (got != nullptr && Quality(got->notes) == quality) ++t.same;
    if (got != nullptr && Numeral(got->notes, keyId) == Numeral(notes, keyId)) ++t.numerals;
    if (quality == last) continue;
    last = quality;
    ++t.changes;
    // Where the chart's bars put the chord it shows for the change (its start, which may
    // be the bass note before the hit): beat 1 or the middle of the bar.
    if (got == nullptr || Quality(got->notes) != quality) continue;
    const double middle = 1 + chart.numerator / 2.0;
    if (std::abs(got->beat - 1) < 0.01 || (chart.numerator % 2 == 0 && std::abs(got->beat - middle) < 0.01)) ++t.placed;
  }
  return t;
}

double Percent(long part, long whole) { return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0; }

}  // namespace
}  // namespace veltrano

int main(int argc, char** argv) {
  using namespace veltrano;
  if (argc != 2) {
    std::fprintf(stderr, "usage: chart_eval LIST\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  std::string line;
  Tally withAccompaniment, withMelody;
  int tunes = 0;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    std::string path, keyId, flags, title;
    if (!(fields >> path >> keyId >> flags)) continue;
    std::getline(fields, title);
    std::string bytes, error;
    MidiFile file;
    if (!platform::ReadWholeFile(path, kMidiFileLimit, bytes, error) || !ReadMidiFile(bytes, file, error)) {
      std::fprintf(stderr, "chart_eval: %s: %s\n", path.c_str(), error.c_str());
      return 2;
    }
    const int channel = ChordChannel(file);
    if (channel < 0) continue;  // no chord symbols in this tune
    // The accompaniment abc2midi plays (its bass on the channel below the chords, as a
    // user picks with --channels), and the whole texture with the melody.
    ChartOptions accompaniment, whole;
    for (int c = 0; c < 16; ++c) whole.channels[static_cast<size_t>(c)] = c != 9;
    accompaniment.channels[static_cast<size_t>(channel)] = true;
    if (channel > 0) accompaniment.channels[static_cast<size_t>(channel - 1)] = true;
    std::array<bool, 16> symbols{};
    symbols[static_cast<size_t>(channel)] = true;
    const std::vector<SoundingSet> hits = SoundingSets(file, symbols);
    const Tally a = Score(BuildChart(file, accompaniment), hits, keyId), b = Score(BuildChart(file, whole), hits, keyId);
    std::printf("accompaniment: chords %5.1f%% numerals %5.1f%% bars %5.1f%%   whole: chords %5.1f%% numerals %5.1f%% bars %5.1f%%  "
                "(%ld chords, %ld changes)  %s\n", Percent(a.same, a.written), Percent(a.numerals, a.written),
                Percent(a.placed, a.changes), Percent(b.same, b.written), Percent(b.numerals, b.written),
                Percent(b.placed, b.changes), a.written, a.changes, title.c_str());
    withAccompaniment.Add(a);
    withMelody.Add(b);
    ++tunes;
  }
  if (withAccompaniment.written == 0) {
    std::fprintf(stderr, "chart_eval: no tune with chord symbols in %s\n", argv[1]);
    return 2;
  }
  for (const auto& [name, t] : {std::pair<const char*, const Tally&>{"the accompaniment", withAccompaniment},
                                std::pair<const char*, const Tally&>{"the whole texture", withMelody}})
    std::printf("%d tunes, %s: chords %.1f%%  numerals %.1f%%  bars %.1f%%  (%ld written chords, %ld changes; "
                "the charts list %ld chords, %ld of them N.C.)\n",
                tunes, name, Percent(t.same, t.written), Percent(t.numerals, t.written), Percent(t.placed, t.changes),
                t.written, t.changes, t.entries, t.noChord);
  return 0;
}
