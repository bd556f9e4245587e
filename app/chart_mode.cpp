// --chart: a Standard MIDI File through one NoteState and the chord engine, as a chart.
//
// Index: [Time] [Bars] [Chords] [Output] [Mode]
#include "app/chart_mode.h"

#include "app/name_options.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <set>

#include "app/analyze_mode.h"
#include "app/audio_chart.h"
#include "platform/audio_file.h"
#include "app/chart_export.h"
#include "app/console.h"
#include "platform/process.h"
#include "display/ui_text.h"
#include "engine/chord_display.h"
#include "engine/key_context.h"
#include "engine/key_detect.h"
#include "engine/note_names.h"
#include "engine/roman_numeral.h"
#include "input/note_state.h"
#include "platform/process.h"

namespace veltrano {

// [Time] Seconds and quarter notes at a tick, piece by piece between tempo changes.
struct MidiTimeMap {
  struct Piece {
    std::int64_t tick;
    double seconds, quarters, secondsPerTick, quartersPerTick;
  };
  std::vector<Piece> pieces;

  explicit MidiTimeMap(const MidiFile& file) {
    const double framesPerSecond = file.framesPerSecond == 29 ? 29.97 : file.framesPerSecond;
    auto piece = [&](std::int64_t tick, int micros) {
      Piece p{tick, 0, 0, 0, 0};
      if (!pieces.empty()) {
        const Piece& last = pieces.back();
        p.seconds = last.seconds + static_cast<double>(tick - last.tick) * last.secondsPerTick;
        p.quarters = last.quarters + static_cast<double>(tick - last.tick) * last.quartersPerTick;
      }
      const double secondsPerQuarter = micros / 1e6;
      if (file.ticksPerQuarter > 0) {
        p.secondsPerTick = secondsPerQuarter / file.ticksPerQuarter;
        p.quartersPerTick = 1.0 / file.ticksPerQuarter;
      } else {  // SMPTE: ticks are time; the tempo only says how long a quarter note is
        p.secondsPerTick = 1.0 / (framesPerSecond * file.ticksPerFrame);
        p.quartersPerTick = p.secondsPerTick / secondsPerQuarter;
      }
      if (!pieces.empty() && pieces.back().tick == tick) pieces.back() = p;
      else pieces.push_back(p);
    };
    piece(0, 500000);
    for (const MidiFileEvent& e : file.events)
      if (e.kind == MidiFileEvent::Kind::Tempo) piece(e.tick, e.microsPerQuarter);
  }
  const Piece& At(std::int64_t tick) const {
    auto after = std::upper_bound(pieces.begin(), pieces.end(), tick,
                                  [](std::int64_t t, const Piece& p) { return t < p.tick; });
    return *(after - 1);
  }
  double Seconds(std::int64_t tick) const {
    const Piece& p = At(tick);
    return p.seconds + static_cast<double>(tick - p.tick) * p.secondsPerTick;
  }
  double Quarters(std::int64_t tick) const {
    const Piece& p = At(tick);
    return p.quarters + static_cast<double>(tick - p.tick) * p.quartersPerTick;
  }
  std::int64_t TickAtQuarter(double q) const {
    auto after = std::upper_bound(pieces.begin(), pieces.end(), q, [](double v, const Piece& p) { return v < p.quarters; });
    const Piece& p = after == pieces.begin() ? pieces.front() : *(after - 1);
    return p.tick + static_cast<std::int64_t>(std::llround((q - p.quarters) / p.quartersPerTick));
  }
  double SecondsAtQuarter(double q) const {
    auto after = std::upper_bound(pieces.begin(), pieces.end(), q, [](double v, const Piece& p) { return v < p.quarters; });
    const Piece& p = after == pieces.begin() ? pieces.front() : *(after - 1);
    return p.seconds + (q - p.quarters) / p.quartersPerTick * p.secondsPerTick;
  }
};

namespace {

using TimeMap = MidiTimeMap;

// [Bars] Bars and beats from the time signatures (4/4 until the first one), one meter map
// for the whole file: at one tick the signature of a track that holds notes wins (a
// conductor track may say 4/4 where every part says 6/8), else the first track's; a
// signature equal to the meter in force changes nothing, one inside the first beat of a
// bar takes that bar from its start (abc2midi writes its meter at tick 1), and one later
// in a bar ends that bar there.
struct BarMap {
  struct Piece {
    double quarter;
    int bar;
    double barQuarters, beatQuarters;
  };
  std::vector<Piece> pieces{{0, 1, 4, 1}};
  static constexpr double kEpsilon = 1e-9;

  BarMap(const MidiFile& file, const TimeMap& time) {
    std::set<int> withNotes;
    for (const MidiFile::Track& t : file.tracks) withNotes.insert(static_cast<int>(t.index));
    for (size_t i = 0; i < file.events.size();) {
      const MidiFileEvent* chosen = nullptr;
      size_t j = i;
      for (; j < file.events.size() && file.events[j].tick == file.events[i].tick; ++j) {
        const MidiFileEvent& e = file.events[j];
        if (e.kind != MidiFileEvent::Kind::TimeSignature) continue;
        if (chosen == nullptr || (withNotes.contains(e.track) && !withNotes.contains(chosen->track))) chosen = &e;
      }
      i = j;
      if (chosen == nullptr) continue;
      const MidiFileEvent& e = *chosen;
      const double q = time.Quarters(e.tick);
      const double barQuarters = e.numerator * 4.0 / e.denominator, beatQuarters = 4.0 / e.denominator;
      Piece& last = pieces.back();
      if (barQuarters == last.barQuarters && beatQuarters == last.beatQuarters) continue;
      const int bar = Bar(q);
      const double start = BarStart(bar);
      if (q - start < last.beatQuarters - kEpsilon) {
        if (start <= last.quarter + kEpsilon) {
          last.barQuarters = barQuarters;
          last.beatQuarters = beatQuarters;
        } else {
          pieces.push_back({start, bar, barQuarters, beatQuarters});
        }
      } else {
        pieces.push_back({q, bar + 1, barQuarters, beatQuarters});
      }
    }
  }
  // The beat a musician feels at `q`: in 6/8, 9/8 and 12/8 the dotted quarter.
  double FeltBeat(double q) const {
    const Piece& p = ForQuarter(q);
    const double beats = p.barQuarters / p.beatQuarters;
    const bool compound = p.beatQuarters == 0.5 && beats > 3 && std::fmod(beats, 3) == 0;
    return compound ? 3 * p.beatQuarters : p.beatQuarters;
  }
  // A pickup: the first bar starts `quarters` in; what comes before is bar 0.
  void SetPickup(double quarters) {
    for (Piece& p : pieces) p.quarter += quarters;
  }
  const Piece& ForQuarter(double q) const {
    auto after = std::upper_bound(pieces.begin(), pieces.end(), q + kEpsilon,
                                  [](double v, const Piece& p) { return v < p.quarter; });
    return after == pieces.begin() ? pieces.front() : *(after - 1);
  }
  int Bar(double q) const {
    if (q < pieces.front().quarter - kEpsilon) return 0;  // the pickup
    const Piece& p = ForQuarter(q);
    // Bars far past what a chart lists are all the same to it (and stay in range of an int).
    const double bars = std::floor((q - p.quarter) / p.barQuarters + kEpsilon);
    return p.bar + static_cast<int>(std::clamp(bars, 0.0, 4.0 * kMaxChartBars));
  }
  double Beat(double q) const {
    const Piece& p = ForQuarter(q);
    const double intoBar = q - BarStart(Bar(q));
    return 1 + std::max(intoBar, 0.0) / p.beatQuarters;
  }
  double BarStart(int bar) const {
    auto after = std::upper_bound(pieces.begin(), pieces.end(), bar, [](int b, const Piece& p) { return b < p.bar; });
    const Piece& p = after == pieces.begin() ? pieces.front() : *(after - 1);
    return p.quarter + (bar - p.bar) * p.barQuarters;
  }
};

double Round3(double value) { return std::round(value * 1000) / 1000; }

// Beats per minute as a chart shows them: two decimals at most, no trailing zeros.
std::string TempoText(double bpm) {
  char tempo[64];
  std::snprintf(tempo, sizeof tempo, "%.2f", bpm);
  std::string text = tempo;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

const KeyInfo* KeyForSignature(int sharps, bool minor) {
  for (const KeyInfo& key : KeyList())
    if (key.accidentals == sharps && key.minor == minor) return &key;
  return nullptr;
}

// [Chords]
struct Report {
  std::int64_t startTick, endTick;
  NoteMask notes;
  std::string symbol;
  std::string keyId;
  bool named;   // a chord the dictionary names
  bool chord;   // a chord, an unnamed set of three pitch classes or more, or silence
  std::string numeral;
  bool change = true;
  std::int64_t silentSince = -1;  // the silence just before it began here; -1: none
};

// Where the bar lines fall, as the music marks them: for each half beat of the first
// meter, how strongly the chords that change and the bass notes that come mark it.
struct BeatEvidence {
  int steps = 0;  // half beats in a bar; 0: too many or too few to weigh
  double barQuarters = 4, stepQuarters = 0.5;
  std::vector<double> weight;
  // The half beat at `q`; -1 between the half beats, or with nothing to weigh.
  int Step(double q) const {
    if (steps == 0) return -1;
    const double position = std::fmod(q, barQuarters) / stepQuarters, nearest = std::round(position);
    return std::abs(position - nearest) > 1.0 / 8 ? -1 : static_cast<int>(nearest) % steps;
  }
  void Add(double q, double w) {
    if (const int step = Step(q); step >= 0) weight[static_cast<size_t>(step)] += w;
  }
};

struct NamedSets {
  std::vector<Report> reports;
  std::int64_t lastTick = 0;
  bool tooMany = false;
  std::string endKeyId;
};

// The chords of the sets the plan reads, each kept once it has lasted the minimum.
NamedSets NameSets(const MidiFile& file, const TimeMap& time, const BarMap& bars, const ChannelPlan& plan,
                   const ChartOptions& options, BeatEvidence* evidence) {
  NamedSets out;
  std::vector<Report>& reports = out.reports;
  // The sets are read as they come, with a window a beat ahead (the oom-pah rule looks
  // that far): memory follows the chord changes, not the file's events.
  SoundingSetReader reader(file, plan);
  std::deque<SoundingSet> ahead;
  bool more = true;
  auto fill = [&](size_t count) {
    while (more && ahead.size() < count) {
      SoundingSet set;
      if (reader.Next(set)) ahead.push_back(set);
      else more = false;
    }
    return ahead.size() >= count;
  };
  auto beatQuarters = [&](std::int64_t tick) { return bars.FeltBeat(time.Quarters(tick)); };

  // Oom-pah: a lone bass note (alone, or under one melody note) and, within a beat, the
  // chord's upper notes with or without it are one chord with that bass, as a musician
  // reads it: both sets are named by the upper notes and the bass, and so is the upper
  // part played again (the "pah, pah" of a waltz) until other notes come.
  int carriedBass = -1;
  NoteMask carriedUpper;
  int lastLowest = -1;  // the bass of the set before, for the evidence of the bar lines
  std::int64_t silentSince = -1;  // where the silence sounding now began
  // A new chord waits in `pending` until it has lasted the minimum, then is kept.
  std::optional<Report> pending;
  std::string pendingRoot;

  // Songs play the same sets again and again: each set's symbol in each key once.
  struct Spelled {
    std::string symbol, root;
    bool named;  // a chord, not a single note or an unclassified set
    bool chord;
    std::string numeral;
  };
  std::map<std::pair<NoteMask, std::string>, Spelled> symbols;
  KeyDetector detector(options.keyDetector);
  // The pending chord ends at `end`: kept when it lasted the minimum, else left out. False
  // when the chart would hold more chords than it may.
  auto settle = [&](std::int64_t end) {
    if (!pending) return true;
    const bool lasted = (time.Seconds(end) - time.Seconds(pending->startTick)) * 1000 >= options.minMs;
    if (lasted) {
      if (!reports.empty() && reports.back().symbol == pending->symbol && reports.back().keyId == pending->keyId) {
        pending.reset();  // the same chord again: it goes on
        return true;
      }
      if (reports.size() >= kMaxChartChords) {
        out.tooMany = true;
        return false;
      }
      if (!reports.empty()) reports.back().endTick = pending->startTick;
      pending->endTick = end;
      reports.push_back(std::move(*pending));
      if (options.detectKey) detector.HearSpelling(pendingRoot);  // F# or Gb, as the chords went
    }
    pending.reset();
    return true;
  };
  // A lone bass note opens the chord that comes over it when it is that chord's root, or
  // no tone of the chord before; else it is the chord before's last bass note (the bass
  // of a "fc" pattern on beat 1, the new chord on beat 2).
  std::map<NoteMask, int> roots;
  auto BassOpensChord = [&](int lone, const NoteMask& over) {
    const Report* before = pending ? &*pending : reports.empty() ? nullptr : &reports.back();
    if (before == nullptr || !before->named || (before->notes.PitchClassMask() >> (lone % 12) & 1) == 0) return true;
    NoteMask whole = over;
    whole.Add(lone);
    auto known = roots.find(whole);
    if (known == roots.end()) {
      if (roots.size() > 65536) roots.clear();
      known = roots.emplace(whole, NamedChordRoot(whole.Notes())).first;
    }
    return known->second == lone % 12;
  };
  while (fill(1)) {
    const SoundingSet current = ahead.front();
    fill(2);
    const std::int64_t from = current.tick;
    const std::int64_t to = ahead.size() > 1 ? ahead[1].tick : std::max(file.endTick, from);
    out.lastTick = std::max(out.lastTick, to);
    const NoteMask& set = current.notes;
    if (evidence != nullptr && !set.Empty() && to > from && set.Lowest() != lastLowest)
      evidence->Add(time.Quarters(from), 1);
    if (to > from) lastLowest = set.Lowest();

    // The bass this set is named with, if any.
    int bass = -1;
    NoteMask upper;
    if (carriedBass >= 0 && set.Within(carriedUpper)) {
      if (set == carriedUpper) {
        bass = carriedBass;
        upper = carriedUpper;
      }
    } else {
      carriedBass = -1;
    }
    if (bass < 0 && !set.Empty() && set.Count() <= 2) {
      const int lone = set.Lowest();
      const double reach = time.Quarters(from) + beatQuarters(from) + 1e-9;
      for (size_t j = 1; fill(j + 1) && time.Quarters(ahead[j].tick) <= reach; ++j) {
        const NoteMask& next = ahead[j].notes;
        if (next.Within(set)) continue;  // a gap between the hits, or the lone notes ending
        NoteMask above = next;
        if (set.Count() == 2) above.Remove(set.Highest());  // the melody note over the bass
        above.Remove(lone);
        if (above.Count() >= 2 && next.Lowest() >= lone && BassOpensChord(lone, next)) {
          bass = lone;
          upper = next;
          carriedBass = lone;
          carriedUpper = next;
        }
        break;
      }
    }
    ahead.pop_front();

    // Live, a chord is spelled in the key found from what came before it.
    std::string keyId = options.keyId;
    if (options.detectKey) {
      keyId = detector.Key() != nullptr ? detector.Key()->id : "";
      if (to > from) detector.Add(set.Notes(), time.Seconds(to) - time.Seconds(from));
    }
    if (to <= from) continue;
    // Where the silence before this set began (StartOnTheBeat moves a chord after it).
    const std::int64_t silence = silentSince;
    silentSince = set.Empty() ? (silentSince < 0 ? from : silentSince) : -1;
    // The chord shown now: the run that waits to be long enough, else the last one kept.
    const Report* shown = pending ? &*pending : reports.empty() ? nullptr : &reports.back();
    // Between the hits of a comping pattern, silence or the melody alone (one pitch class)
    // for less than two beats keeps the chord.
    if (shown != nullptr && shown->named && bass < 0 && set.PitchClassCount() <= 1 &&
        time.Quarters(to) - time.Quarters(from) < 2 * beatQuarters(from) - 1e-9)
      continue;
    NoteMask naming = set;
    if (bass >= 0) {
      naming = upper;
      naming.Add(bass);
    }
    if (symbols.size() > 65536) symbols.clear();  // a file of ever new sets: memory stays bounded
    auto known = symbols.find({naming, keyId});
    if (known == symbols.end()) {
      const std::vector<int> list = naming.Notes();
      const std::optional<ChordResult> result = NameChord(std::span<const int>(list), options.names.chords);
      Spelled spelled{"N.C.", "", false, list.empty(), ""};
      if (result) spelled.chord = result->kind == ChordKind::Named || result->kind == ChordKind::Unclassified;
      // The key resolved and the root spelled once, as the window's frame does.
      const KeyInfo* key = FindKey(keyId);
      const RootSpelling root = result ? RootSpellingInKey(*result, key) : RootSpelling{};
      if (result && options.transposition == Transposition::Concert) {
        spelled = {DisplaySymbol(*result, key, root.name, options.names), root.name, result->kind == ChordKind::Named,
                   spelled.chord, RomanNumeral(*result, key, root, options.figures)};
      } else if (result) {
        // Written for a transposing instrument, in its key; the root that Key: Detect hears
        // stays the one that sounds.
        const std::set<int> written = WrittenNotes(std::set<int>(list.begin(), list.end()), options.transposition);
        const std::optional<ChordResult> writtenChord = NameChord(std::vector<int>(written.begin(), written.end()), options.names.chords);
        const KeyInfo* writtenKey = WrittenKey(key, options.transposition);
        if (writtenChord) {
          const RootSpelling writtenRoot = RootSpellingInKey(*writtenChord, writtenKey);
          spelled = {DisplaySymbol(*writtenChord, writtenKey, writtenRoot.name, options.names), root.name,
                     result->kind == ChordKind::Named, spelled.chord,
                     IsNamedChord(*writtenChord) ? RomanNumeral(*writtenChord, writtenKey, writtenRoot, options.figures) : ""};
        }
      }
      known = symbols.emplace(std::make_pair(naming, keyId), std::move(spelled)).first;
    }
    const std::string& symbol = known->second.symbol;
    if (shown != nullptr && shown->symbol == symbol && shown->keyId == keyId) continue;  // goes on
    // A rest of two beats or more is N.C. from the first beat in it: the hit before it
    // rings out its beat.
    std::int64_t start = from;
    if (set.Empty() && shown != nullptr && shown->named) {
      const double q = time.Quarters(from), bar = bars.BarStart(bars.Bar(q)), beat = beatQuarters(from);
      start = std::clamp(time.TickAtQuarter(bar + std::ceil((q - bar) / beat - 1e-9) * beat), from, to);
    }
    // A chord that lasted less than the minimum is left out: what sounded before goes on
    // (a passing tone, the gaps of a rolled chord).
    if (!settle(start)) return out;
    if (!reports.empty() && reports.back().symbol == symbol && reports.back().keyId == keyId) continue;  // goes on
    pending = Report{start,         std::max(file.endTick, to), naming, symbol, keyId, known->second.named,
                     known->second.chord, known->second.numeral};
    pending->silentSince = set.Empty() ? -1 : silence;
    pendingRoot = known->second.root;
  }
  if (!settle(out.lastTick)) return out;
  for (Report& r : reports) r.endTick = std::max(r.endTick, r.startTick);
  if (!reports.empty()) reports.back().endTick = std::max(reports.back().endTick, out.lastTick);
  if (options.detectKey && detector.Key() != nullptr) out.endKeyId = detector.Key()->id;
  return out;
}

// Which sets are chord changes: not a single note or an interval (the chord before goes
// on, as a lead sheet reads), not a reading shorter than a beat between two of one chord,
// not the chord before again.
void MarkChanges(std::vector<Report>& reports, const TimeMap& time, const BarMap& bars) {
  for (Report& r : reports) r.change = r.chord;
  for (size_t i = 1; i + 1 < reports.size(); ++i) {
    const Report &before = reports[i - 1], &after = reports[i + 1];
    Report& r = reports[i];
    const double q = time.Quarters(r.startTick);
    if (r.change && before.change && before.named && before.symbol == after.symbol && before.keyId == after.keyId &&
        time.Quarters(r.endTick) - q < bars.FeltBeat(q) - 1e-9)
      r.change = false;
  }
  const Report* last = nullptr;
  for (Report& r : reports) {
    if (!r.change) continue;
    if (last != nullptr && last->symbol == r.symbol && last->keyId == r.keyId) r.change = false;
    else last = &r;
  }
}

// A chord after a rest is the harmony from the first beat in the rest within a beat before
// it (the hits of a comping pattern fall after the beat: on 2 and 4, on the third eighth).
void StartOnTheBeat(std::vector<Report>& reports, const TimeMap& time, const BarMap& grid) {
  for (size_t i = 0; i < reports.size(); ++i) {
    Report& r = reports[i];
    if (r.silentSince < 0 || !r.named) continue;
    const double q = time.Quarters(r.startTick), beat = grid.FeltBeat(q);
    // A sixteenth of a beat early still counts as on it (a player's timing, abc2midi's tick).
    const double from = std::max(time.Quarters(r.silentSince), q - beat) - beat / 16;
    const double bar = grid.BarStart(grid.Bar(std::max(from, 0.0)));
    const std::int64_t beatTick = time.TickAtQuarter(bar + std::ceil((from - bar) / grid.FeltBeat(from) - 1e-9) * grid.FeltBeat(from));
    // After a chord (a rest too short to be N.C.) onto any beat; after the silence the file
    // opens with, onto the bar line only (a chord that comes in on 2 stays there).
    const bool opening = i == 0 || (i == 1 && reports[0].notes.Empty() && reports[0].startTick == 0);
    const bool comping = !opening && q - time.Quarters(r.silentSince) < 2 * beat - 1e-9;
    const std::int64_t floor = i > 0 ? reports[i - 1].startTick : -1;
    const double at = time.Quarters(beatTick);
    const bool onBarLine = opening && std::abs(at - grid.BarStart(grid.Bar(at))) < 1e-6;
    if ((comping || onBarLine) && beatTick < r.startTick && (beatTick > floor || (onBarLine && beatTick == floor))) {
      r.startTick = beatTick;
      if (i > 0) reports[i - 1].endTick = beatTick;
    }
  }
  // The silence the file opens with may now last no time.
  if (reports.size() > 1 && reports[0].notes.Empty() && reports[0].endTick <= reports[0].startTick) reports.erase(reports.begin());
}

// A walking bass under one chord: where, within a bar, only the lowest note of a chord
// moves and the notes above stay, the chord goes on with the bar's first bass note.
void JoinWalkingBass(std::vector<Report>& reports, const TimeMap& time, const BarMap& grid) {
  std::vector<Report> joined;
  joined.reserve(reports.size());
  for (Report& r : reports) {
    if (!joined.empty()) {
      Report& before = joined.back();
      NoteMask upper = r.notes, upperBefore = before.notes;
      upper.Remove(r.notes.Lowest());
      upperBefore.Remove(before.notes.Lowest());
      if (r.named && before.named && upper == upperBefore && upper.Count() >= 2 && r.keyId == before.keyId &&
          grid.Bar(time.Quarters(r.startTick)) == grid.Bar(time.Quarters(before.startTick))) {
        before.endTick = r.endTick;
        continue;
      }
      if (r.symbol == before.symbol && r.keyId == before.keyId) {  // the bar's chord again
        before.endTick = r.endTick;
        continue;
      }
    }
    joined.push_back(std::move(r));
  }
  reports = std::move(joined);
}

// The pickup, in half beats of the first meter, that puts the evidence best on the
// meter's accents: beat 1 most, the middle of the bar next, the other beats a little.
int PickupSteps(const BeatEvidence& evidence, bool compound) {
  const int n = evidence.steps, felt = compound ? 6 : 2;
  auto accent = [&](int p) {
    if (p == 0) return 1.0;
    if (p % felt == 0) return (n / felt) % 2 == 0 && p == n / 2 ? 0.5 : 0.3;
    return p % 2 == 0 ? 0.1 : 0.0;
  };
  auto score = [&](int k) {
    double total = 0;
    for (int p = 0; p < n; ++p) total += evidence.weight[static_cast<size_t>(p)] * accent((p - k + n) % n);
    return total;
  };
  int best = 0;
  for (int k = 1; k < n; ++k)
    if (score(k) > score(best)) best = k;
  return best > 0 && score(best) >= 1.1 * score(0) ? best : 0;
}

// What each channel plays, from one pass over the file: how many notes, how high, how much
// of the time two or more at once, how often a chord of three is struck; and how hard its
// notes are struck on each half beat of the first meter.
struct ChannelStats {
  struct Channel {
    long notes = 0, chordTicks = 0;
    double pitchSum = 0, velocitySum = 0;
    std::int64_t first = -1, sounding = 0, stacked = 0;  // ticks with one note or more, with two or more
    std::vector<double> stepVelocity, stepNotes;          // by half beat of the first meter
  };
  std::array<Channel, 16> channels;
  double Mean(size_t c) const { return channels[c].pitchSum / static_cast<double>(channels[c].notes); }
};

ChannelStats GatherChannels(const MidiFile& file, const TimeMap& time, const BeatEvidence& grid) {
  ChannelStats stats;
  for (ChannelStats::Channel& c : stats.channels) {
    c.stepVelocity.assign(static_cast<size_t>(grid.steps), 0.0);
    c.stepNotes.assign(static_cast<size_t>(grid.steps), 0.0);
  }
  std::array<NoteMask, 16> held{};
  std::array<int, 16> count{};  // of `held`
  MidiChannelReader reader(file);
  std::int64_t tick = 0, last = 0;
  std::vector<std::uint32_t> messages;
  while (reader.Next(tick, messages)) {
    for (size_t c = 0; c < 16; ++c) {
      if (count[c] >= 1) stats.channels[c].sounding += tick - last;
      if (count[c] >= 2) stats.channels[c].stacked += tick - last;
    }
    last = tick;
    std::array<bool, 16> struck{};
    bool strikes = false;
    // Ends first: a note that ends where the next begins does not overlap it.
    for (std::uint32_t m : messages) {
      const unsigned kind = m & 0xF0, c = m & 0x0F;
      const int note = static_cast<int>((m >> 8) & 0x7F), velocity = static_cast<int>((m >> 16) & 0x7F);
      if ((kind == 0x80 || (kind == 0x90 && velocity == 0)) && held[c].Has(note)) {
        held[c].Remove(note);
        --count[c];
      }
      strikes = strikes || (kind == 0x90 && velocity > 0);
    }
    if (!strikes) continue;
    const int step = grid.Step(time.Quarters(tick));
    for (std::uint32_t m : messages) {
      const unsigned kind = m & 0xF0, c = m & 0x0F;
      const int note = static_cast<int>((m >> 8) & 0x7F), velocity = static_cast<int>((m >> 16) & 0x7F);
      if (kind != 0x90 || velocity == 0) continue;
      ChannelStats::Channel& s = stats.channels[c];
      if (!held[c].Has(note)) ++count[c];
      held[c].Add(note);
      ++s.notes;
      s.pitchSum += note;
      s.velocitySum += velocity;
      if (step >= 0) {
        s.stepVelocity[static_cast<size_t>(step)] += velocity;
        ++s.stepNotes[static_cast<size_t>(step)];
      }
      if (s.first < 0) s.first = tick;
      struck[c] = true;
    }
    for (size_t c = 0; c < 16; ++c)
      if (struck[c] && count[c] >= 3) ++stats.channels[c].chordTicks;
  }
  return stats;
}

// The meter's accents as played: notes struck harder than their channel's average mark the
// strong beats (players and abc2midi alike stress beat 1 most).
void WeighAccents(const ChannelStats& stats, BeatEvidence& evidence) {
  for (size_t c = 0; c < 16; ++c) {
    const ChannelStats::Channel& s = stats.channels[c];
    if (c == 9 || s.notes == 0) continue;
    const double mean = s.velocitySum / static_cast<double>(s.notes);
    for (int p = 0; p < evidence.steps; ++p) {
      const double above = s.stepVelocity[static_cast<size_t>(p)] - mean * s.stepNotes[static_cast<size_t>(p)];
      if (above > 0) evidence.weight[static_cast<size_t>(p)] += above / 5;
    }
  }
}

// The melody, unless `melody` gives it: among the `taken` channels, the one that plays one
// note at a time (eight notes or more) and sounds above every other channel with notes.
ChannelPlan PlanChannels(const ChannelStats& stats, const std::array<bool, 16>& taken, const std::array<bool, 16>* melody) {
  const auto& channel = stats.channels;
  ChannelPlan plan;
  long chordsBelow = 0;  // chords struck on the channels under the highest
  {
    size_t top = 16;
    for (size_t c = 0; c < 16; ++c)
      if (taken[c] && c != 9 && channel[c].notes > 0 && (top == 16 || stats.Mean(c) > stats.Mean(top))) top = c;
    for (size_t c = 0; c < 16; ++c)
      if (taken[c] && c != top) chordsBelow += channel[c].chordTicks;
  }
  const bool accompanied = chordsBelow >= 4;
  if (melody != nullptr) {
    for (size_t c = 0; c < 16; ++c) plan.melody[c] = (*melody)[c] && taken[c];
  } else {
    for (size_t c = 0; c < 16; ++c) {
      const ChannelStats::Channel& s = channel[c];
      // Mostly one note at a time: a tune with a few double stops over an accompaniment
      // that has chords of its own is still the tune.
      if (!taken[c] || c == 9 || s.notes < 8 || s.stacked * (accompanied ? 2 : 4) > s.sounding) continue;
      bool above = true, others = false;
      for (size_t o = 0; o < 16; ++o) {
        if (o == c || !taken[o] || channel[o].notes == 0) continue;
        others = true;
        if (stats.Mean(o) >= stats.Mean(c)) above = false;
      }
      if (above && others) plan.melody[c] = true;
    }
  }
  long chordTicks = 0;
  for (size_t c = 0; c < 16; ++c) {
    plan.harmony[c] = taken[c] && !plan.melody[c];
    if (plan.harmony[c]) chordTicks += channel[c].chordTicks;
    const std::int64_t first = channel[c].first;
    if (taken[c] && first >= 0 && (plan.firstNote < 0 || first < plan.firstNote)) plan.firstNote = first;
  }
  plan.melodyJoins = chordTicks < 4;
  return plan;
}

}  // namespace

SoundingSetReader::SoundingSetReader(const MidiFile& file, const std::array<bool, 16>& channels)
    : SoundingSetReader(file, ChannelPlan{channels, {}, true, -1}) {}

SoundingSetReader::SoundingSetReader(const MidiFile& file, const ChannelPlan& plan)
    : reader_(file), time_(std::make_unique<MidiTimeMap>(file)), plan_(plan) {}

SoundingSetReader::~SoundingSetReader() = default;

bool SoundingSetReader::Next(SoundingSet& set) {
  if (first_) {  // silence from the start
    first_ = false;
    set = {};
    return true;
  }
  std::int64_t tick = 0;
  while (reader_.Next(tick, messages_)) {
    bool touched = false;
    for (std::uint32_t message : messages_) {
      const size_t channel = message & 0x0F;
      if (!plan_.harmony[channel] && !plan_.melody[channel]) continue;
      const int status = static_cast<int>(message & 0xFF);
      if (ClearsEveryChannel(status)) {
        for (FixedChannel& c : state_) c = {};
      } else if (ChangesNotes(status & platform::midi::kKindMask)) {
        ApplyToChannel(state_[static_cast<std::size_t>(status & platform::midi::kChannelMask)], status & platform::midi::kKindMask,
                       static_cast<int>((message >> 8) & platform::midi::kDataMask),
                       static_cast<int>((message >> 16) & platform::midi::kDataMask));
      }
      touched = true;
    }
    if (!touched) continue;
    std::bitset<128> harmony, melody;
    for (size_t c = 0; c < 16; ++c) (plan_.harmony[c] ? harmony : melody) |= state_[c].held | state_[c].sustained;
    auto mask = [](const std::bitset<128>& bits) {
      return NoteMask{(bits & std::bitset<128>(~std::uint64_t{0})).to_ullong(), (bits >> 64).to_ullong()};
    };
    NoteMask notes = mask(harmony);
    if (plan_.melodyJoins && melody.any() && notes.PitchClassCount() < 3) notes = mask(harmony | melody);
    if (notes == last_) continue;
    last_ = notes;
    set = {tick, time_->Seconds(tick), notes};
    return true;
  }
  return false;
}

std::vector<SoundingSet> SoundingSets(const MidiFile& file, const std::array<bool, 16>& channels) {
  SoundingSetReader reader(file, channels);
  std::vector<SoundingSet> sets;
  SoundingSet set;
  while (reader.Next(set)) sets.push_back(set);
  return sets;
}

Chart BuildChart(const MidiFile& file, const ChartOptions& options) {
  Chart chart;
  chart.figures = options.figures;
  chart.style = options.names.chords;
  chart.transposition = options.transposition;
  const TimeMap time(file);
  const BarMap bars(file, time);
  ChartOptions naming = options;
  if (options.detectKey) {
    chart.keySource = ChartKeySource::Detected;  // the file's key signature is not read
  } else if (options.keyGiven) {
    chart.keyId = options.keyId;
    chart.keySource = ChartKeySource::Option;
  } else {
    for (const MidiFileEvent& e : file.events) {
      if (e.kind != MidiFileEvent::Kind::KeySignature) continue;
      if (const KeyInfo* key = KeyForSignature(e.sharps, e.minor)) {
        chart.keyId = key->id;
        chart.keySource = ChartKeySource::Signature;
      }
      break;
    }
  }
  naming.keyId = options.detectKey ? "" : chart.keyId;
  const BarMap::Piece& firstMeter = bars.pieces.front();
  chart.numerator = static_cast<int>(std::lround(firstMeter.barQuarters / firstMeter.beatQuarters));
  chart.denominator = static_cast<int>(std::lround(4 / firstMeter.beatQuarters));

  // The bar lines' evidence comes from the whole file, whatever channels are charted.
  const double beat0 = firstMeter.beatQuarters, bar0 = firstMeter.barQuarters;
  BeatEvidence evidence;
  const int steps = static_cast<int>(std::lround(2 * bar0 / beat0));
  if (steps >= 2 && steps <= 64) {
    evidence.steps = steps;
    evidence.barQuarters = bar0;
    evidence.stepQuarters = beat0 / 2;
    evidence.weight.assign(static_cast<size_t>(steps), 0.0);
  }
  const ChannelStats stats = GatherChannels(file, time, evidence);
  const ChannelPlan plan = PlanChannels(stats, options.channels, options.melodyGiven ? &options.melody : nullptr);
  for (int c = 0; c < 16; ++c)
    if (plan.melody[static_cast<size_t>(c)]) chart.melodyChannels.push_back(c);

  // The tempo when the music begins.
  const std::int64_t begins = std::max<std::int64_t>(plan.firstNote, 0);
  for (const MidiFileEvent& e : file.events)
    if (e.kind == MidiFileEvent::Kind::Tempo && e.tick <= begins) chart.firstTempo = 60e6 / e.microsPerQuarter;
  std::array<bool, 16> every{};
  for (size_t c = 0; c < 16; ++c) every[c] = c != 9;
  const bool wholeFile = options.channels == every;
  NamedSets named = NameSets(file, time, bars, plan, naming, wholeFile ? &evidence : nullptr);
  if (named.tooMany) {
    chart.tooManyChords = true;
    return chart;
  }
  std::vector<Report>& reports = named.reports;
  chart.endKeyId = named.endKeyId;
  MarkChanges(reports, time, bars);
  {
    auto weighChanges = [&](const std::vector<Report>& changes) {
      for (const Report& r : changes) {
        if (!r.change || !r.named) continue;
        const double q = time.Quarters(r.startTick);
        evidence.Add(q, 2 + std::min(time.Quarters(r.endTick) - q, bar0) / bars.FeltBeat(q));
      }
    };
    WeighAccents(stats, evidence);
    if (wholeFile) {
      weighChanges(reports);
    } else if (options.pickupBeats < 0 && evidence.steps > 0) {
      const ChannelPlan evidencePlan = PlanChannels(stats, every, options.melodyGiven ? &options.melody : nullptr);
      ChartOptions plain;
      plain.minMs = options.minMs;
      NamedSets whole = NameSets(file, time, bars, evidencePlan, plain, &evidence);
      MarkChanges(whole.reports, time, bars);
      weighChanges(whole.reports);
    }
  }

  // [Pickup] Given, or inferred when the music's downbeats clearly sit later than the
  // file's bar lines (in a file with one meter and four bars or more).
  BarMap grid = bars;
  if (options.pickupBeats >= 0) {
    chart.pickupBeats = options.pickupBeats;
  } else if (bars.pieces.size() == 1 && evidence.steps > 0 && time.Quarters(named.lastTick) >= 4 * bar0) {
    const int pickup = PickupSteps(evidence, bars.FeltBeat(0) != beat0);
    chart.pickupBeats = pickup / 2.0;
    chart.pickupInferred = pickup > 0;
  }
  if (chart.pickupBeats > 0) {
    grid.SetPickup(chart.pickupBeats * beat0);
    chart.firstBar = 0;
  }
  StartOnTheBeat(reports, time, grid);
  JoinWalkingBass(reports, time, grid);
  MarkChanges(reports, time, bars);

  // A change lasts until the next change; the sets between are kept, flagged.
  std::vector<Report> changes;
  for (const Report& r : reports) {
    if (!r.change) continue;
    if (!changes.empty()) changes.back().endTick = r.startTick;
    changes.push_back(r);
  }
  if (!changes.empty()) changes.back().endTick = std::max(changes.back().endTick, reports.back().endTick);
  for (size_t i = 0, next = 0; i < reports.size(); ++i) {
    const Report& r = reports[i];
    std::int64_t end = r.endTick;
    if (r.change) end = changes[next++].endTick;
    const double q = time.Quarters(r.startTick);
    ChartChord c{Round3(time.Seconds(r.startTick)), Round3(time.Seconds(end)), grid.Bar(q), Round3(grid.Beat(q)),
                 r.notes.Notes(), r.symbol, options.detectKey ? r.keyId : "", r.numeral, r.startTick, end};
    c.change = r.change;
    chart.chords.push_back(std::move(c));
  }
  if (reports.empty()) return chart;

  // Tempo changes after the music has begun, each where it happens.
  std::string shownTempo = TempoText(chart.firstTempo);
  for (const MidiFileEvent& e : file.events) {
    if (e.kind != MidiFileEvent::Kind::Tempo || e.tick <= begins || e.tick >= reports.back().endTick) continue;
    const double bpm = 60e6 / e.microsPerQuarter;
    if (TempoText(bpm) == shownTempo) continue;
    shownTempo = TempoText(bpm);
    const double q = time.Quarters(e.tick);
    chart.tempos.push_back({grid.Bar(q), Round3(grid.Beat(q)), bpm});
  }

  // The last bar is the last one the music reaches for at least the minimum.
  const double endQuarter = time.Quarters(reports.back().endTick), endSeconds = time.Seconds(reports.back().endTick);
  // At most kMaxChartBars bars, the pickup's among them.
  const int maxLastBar = kMaxChartBars - 1 + chart.firstBar;
  int lastBar = 1;
  while (lastBar < maxLastBar) {
    const double nextStart = grid.BarStart(lastBar + 1);
    if (nextStart >= endQuarter - 1e-9 || (endSeconds - time.SecondsAtQuarter(nextStart)) * 1000 < options.minMs) break;
    ++lastBar;
  }
  chart.cut = lastBar == maxLastBar;
  size_t next = 0;  // the first change that starts after the current bar's start
  for (int bar = chart.firstBar; bar <= lastBar; ++bar) {
    const double from = std::max(grid.BarStart(bar), 0.0), to = grid.BarStart(bar + 1);
    std::vector<std::string> cell;
    std::string barKey = chart.barKeys.empty() ? "" : chart.barKeys.back();
    bool keyed = false;
    auto take = [&](const Report& r) {
      cell.push_back(options.numerals && !r.numeral.empty() ? r.symbol + " (" + r.numeral + ")" : r.symbol);
      if (!keyed) barKey = r.keyId;
      keyed = true;
    };
    while (next < changes.size() && time.Quarters(changes[next].startTick) <= from + 1e-9) ++next;
    // The chord sounding at the bar line counts for the bar when it lasts the minimum into it.
    if (next > 0 && (time.Seconds(changes[next - 1].endTick) - time.SecondsAtQuarter(from)) * 1000 >= options.minMs &&
        time.Quarters(changes[next - 1].endTick) > from + 1e-9)
      take(changes[next - 1]);
    for (size_t r = next; r < changes.size() && time.Quarters(changes[r].startTick) < to - 1e-9; ++r) take(changes[r]);
    chart.bars.push_back(std::move(cell));
    if (options.detectKey) chart.barKeys.push_back(barKey);
    const BarMap::Piece& meter = grid.ForQuarter(std::max(from, grid.pieces.front().quarter));
    ChartBar shape;
    shape.numerator = static_cast<int>(std::lround(meter.barQuarters / meter.beatQuarters));
    shape.denominator = static_cast<int>(std::lround(4 / meter.beatQuarters));
    shape.beats = (to - from) / meter.beatQuarters;
    chart.barMeters.push_back(shape);
  }
  return chart;
}

// [Output]
namespace {

// A pickup in the meter's felt beats when it is a whole number of them, else in its note
// value: "1 beat", "2 beats" (three eighths each in 6/8), "1 eighth", "3 sixteenths".
std::string PickupText(const Chart& chart) {
  const bool compound = chart.denominator == 8 && chart.numerator > 3 && chart.numerator % 3 == 0;
  const double felt = compound ? 3 : 1;
  auto counted = [](double count, const std::string& unit) {
    char number[32];
    std::snprintf(number, sizeof number, "%.0f", count);
    return std::string(number) + " " + unit + (count == 1 ? "" : "s");
  };
  if (std::fmod(chart.pickupBeats, felt) == 0) return counted(chart.pickupBeats / felt, "beat");
  const bool half = chart.pickupBeats != std::floor(chart.pickupBeats);
  const int value = chart.denominator * (half ? 2 : 1);
  static const std::map<int, std::string> names = {{1, "whole note"}, {2, "half note"}, {4, "quarter"}, {8, "eighth"},
                                                   {16, "sixteenth"}, {32, "thirty-second"}, {64, "sixty-fourth"}};
  const auto name = names.find(value);
  if (name == names.end()) return counted(chart.pickupBeats, "beat");
  return counted(chart.pickupBeats * (half ? 2 : 1), name->second);
}

std::string DetectedKeyLine(const std::string& keyId) {
  return "Key: " + (keyId.empty() ? std::string("none yet") : KeyLabelText(FindKey(keyId), Language::English)) + " (detected)";
}

}  // namespace

std::string ChartText(const Chart& chart) {
  const bool detected = chart.keySource == ChartKeySource::Detected;
  std::string text;
  if (detected) text = DetectedKeyLine(chart.barKeys.empty() ? "" : chart.barKeys.front());
  else if (chart.keyId.empty()) text = "Key: none";
  else text = "Key: " + KeyLabelText(FindKey(chart.keyId), Language::English) + (chart.keySource == ChartKeySource::Option ? " (from --key)" : " (from the file's key signature)");
  if (chart.transposition != Transposition::Concert) {
    // The chords are written for the instrument; the key above is the one that sounds.
    const KeyInfo* written = detected ? nullptr : WrittenKey(FindKey(chart.keyId), chart.transposition);
    text += "; written for " + TranspositionMark(chart.transposition) + " instrument" +
            (written != nullptr ? ": " + KeyLabelText(written, Language::English) : "");
  }
  text += "\nTempo: " + TempoText(chart.firstTempo) + " BPM\nTime: " + std::to_string(chart.numerator) + "/" +
          std::to_string(chart.denominator) + "\n";
  if (!chart.melodyChannels.empty()) {
    text += chart.melodyChannels.size() == 1 ? "Melody: channel " : "Melody: channels ";
    for (size_t i = 0; i < chart.melodyChannels.size(); ++i)
      text += (i > 0 ? ", " : "") + std::to_string(chart.melodyChannels[i] + 1);
    text += " (its notes are read as the tune, not as chords)\n";
  }
  if (chart.pickupBeats > 0)
    text += "Pickup: " + PickupText(chart) +
            (chart.pickupInferred ? " (inferred)\n" : chart.pickupFromFirstBeat ? " (from --first-beat)\n" : " (from --pickup)\n");
  // Four bars a line; with a detected key, a key change also starts a line, under its own
  // "Key:" line.
  size_t i = 0;
  while (i < chart.bars.size()) {
    size_t end = std::min(i + 4, chart.bars.size());
    if (detected) {
      if (i > 0 && chart.barKeys[i] != chart.barKeys[i - 1]) text += DetectedKeyLine(chart.barKeys[i]) + "\n";
      for (size_t b = i + 1; b < end; ++b)
        if (chart.barKeys[b] != chart.barKeys[i]) {
          end = b;
          break;
        }
    }
    // A change of tempo in these bars: said above them.
    const int firstBar = chart.firstBar + static_cast<int>(i), lastBar = chart.firstBar + static_cast<int>(end) - 1;
    std::string tempos;
    for (const ChartTempo& t : chart.tempos) {
      if (t.bar < firstBar || t.bar > lastBar) continue;
      tempos += (tempos.empty() ? "Tempo: " : "; ") + TempoText(t.bpm) + " BPM from bar " + std::to_string(t.bar);
      if (std::abs(t.beat - 1) > 1e-6) {
        char beat[32];
        std::snprintf(beat, sizeof beat, "%g", t.beat);
        tempos.append(", beat ").append(beat);
      }
    }
    if (!tempos.empty()) text += tempos + "\n";
    std::string line = "|";
    for (size_t b = i; b < end; ++b) {
      std::string cell;
      for (const std::string& symbol : chart.bars[b]) {
        if (!cell.empty()) cell.append("  ");
        cell.append(symbol);
      }
      line.append(" ").append(cell.empty() ? "N.C." : cell).append(" |");
    }
    text += line + "\n";
    i = end;
  }
  if (chart.cut) text += "(the chart stops after " + std::to_string(kMaxChartBars) + " bars)\n";
  return text;
}

std::string ChartJsonLines(const Chart& chart) {
  std::string lines;
  for (const ChartChord& c : chart.chords) {
    const bool detected = chart.keySource == ChartKeySource::Detected;
    OrderedJson line = JsonObject(detected ? 8 : 7);
    Add(line, "start", c.start);
    Add(line, "end", c.end);
    Add(line, "bar", c.bar);
    Add(line, "beat", c.beat);
    Add(line, "notes", c.notes);
    if (detected) Add(line, "key", c.keyId.empty() ? OrderedJson(nullptr) : OrderedJson(c.keyId));
    const std::optional<ChordResult> result = NameChord(std::span<const int>(c.notes), chart.style);
    Add(line, "chord", result ? ChordJson(c.notes, detected ? c.keyId : chart.keyId, *result, chart.figures) : OrderedJson(nullptr));
    Add(line, "change", c.change);
    lines += Dump(line) + "\n";
  }
  return lines;
}

// [Mode]
namespace {

int Fail(const std::string& message) {
  ReportError("--chart: " + message);
  return 2;
}

// A plain decimal number ("96", "0.5") within [low, high].
bool ReadDecimal(std::string_view text, double low, double high, double& value) {
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789.") != std::string_view::npos) return false;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  return problem == std::errc{} && end == text.data() + text.size() && value >= low && value <= high;
}

bool ReadWhole(std::string_view text, int low, int high, int& value) {
  if (text.empty() || text.size() > 6) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= low && value <= high;
}

}  // namespace

int RunChartMode(int argc, char** argv, int optionIndex) {
  const int fileIndex = optionIndex + 1;
  ChartOptions options;
  AudioChartOptions audio;
  bool channelsGiven = false, drums = false, firstBeatGiven = false;
  std::string midiOut, musicXmlOut;
  std::array<bool, 16> listed{};
  for (int i = 1; i < argc; ++i) {
    if (i == fileIndex || i == optionIndex) continue;
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc && i + 1 != fileIndex;
    if (arg == "--json") {
      options.json = true;
    } else if (arg == "--midi-out" || arg == "--musicxml") {
      if (!hasValue || argv[i + 1][0] == '\0') return Fail(std::string(arg) + " needs the path of the file to write");
      (arg == "--midi-out" ? midiOut : musicXmlOut) = argv[++i];
    } else if (std::string error; NameStyleOption(arg, hasValue ? argv[i + 1] : nullptr, options.names, error) ||
                                  TranspositionOption(arg, hasValue ? argv[i + 1] : nullptr, options.transposition, error)) {
      if (!error.empty()) return Fail(error);
      ++i;
    } else if (arg == "--numerals") {
      options.numerals = true;
    } else if (arg == "--figures") {
      options.figures = true;
    } else if (arg == "--include-drums") {
      drums = true;
    } else if (arg == "--key") {
      if (!hasValue) return Fail("--key needs a key id or detect; valid keys: " + ValidKeyIds());
      options.keyId = argv[++i];
      options.keyGiven = true;
      if (options.keyId == "detect") options.detectKey = true;
      else if (FindKey(options.keyId) == nullptr) return Fail(UnknownKeyMessage(options.keyId));
    } else if (arg == "--min-ms") {
      if (!hasValue || !ReadWhole(argv[i + 1], 0, 60000, options.minMs))
        return Fail("--min-ms needs a whole number of milliseconds, 0 to 60000");
      ++i;
    } else if (arg == "--tempo" || arg == "--first-beat") {
      const bool tempo = arg == "--tempo";
      double value = 0;
      if (!hasValue || !ReadDecimal(argv[i + 1], tempo ? 20 : 0, tempo ? 400 : 36000, value))
        return Fail(tempo ? "--tempo needs beats per minute, 20 to 400" : "--first-beat needs the seconds of a first beat, 0 to 36000");
      (tempo ? audio.bpm : audio.firstBeat) = value;
      if (!tempo) firstBeatGiven = true;
      ++i;
    } else if (arg == "--pickup") {
      if (!hasValue || !ReadWhole(argv[i + 1], 0, 64, options.pickupBeats))
        return Fail("--pickup needs a whole number of beats, 0 (none) to 64");
      ++i;
    } else if (arg == "--channels" || arg == "--melody") {
      const bool melody = arg == "--melody";
      if (!hasValue)
        return Fail(std::string(arg) + " needs channel numbers 1 to 16, for example 3,4" + (melody ? ", or none" : ""));
      const std::string_view list = argv[++i];
      std::array<bool, 16>& into = melody ? options.melody : listed;
      into = {};
      if (melody) options.melodyGiven = true;
      if (melody && list == "none") continue;
      size_t start = 0;
      while (true) {
        const size_t comma = list.find(',', start);
        const std::string_view piece = list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        int channel = 0;
        if (!ReadWhole(piece, 1, 16, channel))
          return Fail("bad channel \"" + Printable(piece) + "\" for " + std::string(arg) + " (channels are 1 to 16, for example 3,4" +
                      (melody ? "; or none)" : ")"));
        into[static_cast<size_t>(channel - 1)] = true;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
      }
      if (!melody) channelsGiven = true;
    }
  }
  for (int c = 0; c < 16; ++c) options.channels[static_cast<size_t>(c)] = channelsGiven ? listed[static_cast<size_t>(c)] : c != 9;
  if (drums) options.channels[9] = true;

  // An output is a file of its own: a device, a FIFO or a folder there is refused before
  // anything is read or written.
  for (const auto& [option, out] : {std::pair{"--midi-out", &midiOut}, std::pair{"--musicxml", &musicXmlOut}}) {
    if (out->empty()) continue;
    if (const std::string why = RefusedOutput(*out); !why.empty()) return Fail(std::string(option) + " " + Printable(*out) + ": " + why);
  }
  if (firstBeatGiven && audio.bpm <= 0) return Fail("--first-beat needs --tempo");
  const std::string path = argv[fileIndex];
  std::string bytes, error;
  // A MIDI file is read whole; anything else is a recording, streamed.
  std::string header;
  if (!platform::ReadFileStart(path, 12, header, error)) return Fail(Printable(path) + ": " + error);
  MidiFile file;
  Chart chart;
  if (LooksLikeMidi(header)) {
    if (audio.bpm > 0) return Fail("--tempo and --first-beat are for recordings; a MIDI file has its own");
    if (!platform::ReadWholeFile(path, kMidiFileLimit, bytes, error)) return Fail(Printable(path) + ": " + error);
    if (!ReadMidiFile(bytes, file, error)) return Fail(Printable(path) + ": " + error);
    for (const std::string& warning : file.warnings) ReportError("--chart: " + Printable(path) + ": warning: " + warning);
    chart = BuildChart(file, options);
  } else {
    AudioChartSource source;
    if (!ReadAudioChart(path, audio, source, error)) {
      // Neither kind: what a MIDI file would need first, and that it is no sound either.
      if (error == platform::kNotASoundFile) error = "no MIDI file header (MThd) at byte 0, and " + error;
      return Fail(Printable(path) + ": " + error);
    }
    const bool pickupFound = options.pickupBeats < 0;
    if (pickupFound) options.pickupBeats = source.pickupBeats;
    file = std::move(source.file);
    chart = BuildChart(file, options);
    chart.pickupInferred = pickupFound && audio.bpm <= 0 && chart.pickupBeats > 0;  // from the sound's downbeats
    chart.pickupFromFirstBeat = pickupFound && audio.bpm > 0;
    RetimeAudioChart(chart, source);
  }
  if (chart.tooManyChords)
    return Fail(Printable(path) + ": more than " + std::to_string(kMaxChartChords) + " chord changes, more than a chart lists");
  if (options.pickupBeats > 0 && options.pickupBeats >= chart.numerator)
    return Fail("--pickup " + std::to_string(options.pickupBeats) + " is not shorter than the first bar (" +
                std::to_string(chart.numerator) + " beats)");
  // The files first: a path that cannot be written fails before anything is printed.
  if (!midiOut.empty() && !platform::WriteFileReplacing(midiOut, ChartMidiFile(chart, file)))
    return Fail("--midi-out " + Printable(midiOut) + ": the file cannot be written");
  if (!musicXmlOut.empty()) {
    std::string title = path.substr(path.find_last_of("/\\") + 1);
    for (std::string_view extension : {".mid", ".MID", ".wav", ".WAV", ".flac", ".FLAC", ".ogg", ".OGG", ".aif", ".aiff"})
      if (title.size() > extension.size() && title.ends_with(extension)) {
        title.resize(title.size() - extension.size());
        break;
      }
    if (!platform::WriteFileReplacing(musicXmlOut, ChartMusicXml(chart, title)))
      return Fail("--musicxml " + Printable(musicXmlOut) + ": the file cannot be written");
  }
  platform::WriteConsoleText(options.json ? ChartJsonLines(chart) : ChartText(chart));
  return 0;
}

}  // namespace veltrano
