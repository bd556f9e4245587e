// --chart: a Standard MIDI File through one NoteState and the chord engine, as a chart.
//
// Index: [Time] [Bars] [Chords] [Output] [Mode]
#include "app/chart_mode.h"

#include "app/name_options.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <set>

#include "app/analyze_mode.h"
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
// for the whole file: at one tick the first track's signature wins, a signature equal to
// the meter in force changes nothing, one inside the first beat of a bar takes that bar
// from its start (abc2midi writes its meter at tick 1), and one later in a bar ends that
// bar there.
struct BarMap {
  struct Piece {
    double quarter;
    int bar;
    double barQuarters, beatQuarters;
  };
  std::vector<Piece> pieces{{0, 1, 4, 1}};
  static constexpr double kEpsilon = 1e-9;

  BarMap(const MidiFile& file, const TimeMap& time) {
    std::int64_t lastTick = -1;
    for (const MidiFileEvent& e : file.events) {
      if (e.kind != MidiFileEvent::Kind::TimeSignature || e.tick == lastTick) continue;
      lastTick = e.tick;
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
  bool named;
  std::string numeral;
};

}  // namespace

SoundingSetReader::SoundingSetReader(const MidiFile& file, const std::array<bool, 16>& channels)
    : reader_(file), time_(std::make_unique<MidiTimeMap>(file)), channels_(channels) {
}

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
      if (!channels_[message & 0x0F]) continue;
      const int status = static_cast<int>(message & 0xFF);
      if (ClearsEveryChannel(status)) {
        for (FixedChannel& channel : state_) channel = {};
      } else if (ChangesNotes(status & platform::midi::kKindMask)) {
        ApplyToChannel(state_[static_cast<std::size_t>(status & platform::midi::kChannelMask)], status & platform::midi::kKindMask,
                       static_cast<int>((message >> 8) & platform::midi::kDataMask),
                       static_cast<int>((message >> 16) & platform::midi::kDataMask));
      }
      touched = true;
    }
    if (!touched) continue;
    std::bitset<128> all;
    for (const FixedChannel& channel : state_) all |= channel.held | channel.sustained;
    const NoteMask notes{(all & std::bitset<128>(~std::uint64_t{0})).to_ullong(), (all >> 64).to_ullong()};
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
  for (const MidiFileEvent& e : file.events) {
    if (e.kind == MidiFileEvent::Kind::Tempo) {
      chart.firstTempo = 60e6 / e.microsPerQuarter;
      break;
    }
  }
  for (const MidiFileEvent& e : file.events) {
    if (e.kind == MidiFileEvent::Kind::TimeSignature) {
      chart.numerator = e.numerator;
      chart.denominator = e.denominator;
      break;
    }
  }

  // The sets are read as they come, with a window a beat ahead (the oom-pah rule looks
  // that far): memory follows the chord changes, not the file's events.
  SoundingSetReader reader(file, options.channels);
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
  std::int64_t lastTick = 0;

  // The beat a musician feels: in 6/8, 9/8 and 12/8 the dotted quarter.
  auto beatQuarters = [&](std::int64_t tick) {
    const BarMap::Piece& p = bars.ForQuarter(time.Quarters(tick));
    const double beats = p.barQuarters / p.beatQuarters;
    const bool compound = p.beatQuarters == 0.5 && beats > 3 && std::fmod(beats, 3) == 0;
    return compound ? 3 * p.beatQuarters : p.beatQuarters;
  };

  // The pickup's evidence: how much music sits on each half beat of the first meter.
  const double beat0 = bars.pieces.front().beatQuarters, bar0 = bars.pieces.front().barQuarters;
  const int steps = static_cast<int>(std::lround(2 * bar0 / beat0));
  std::vector<double> onBeat(static_cast<size_t>(std::clamp(steps, 1, 32)), 0.0);
  auto weigh = [&](double q, double length) {
    if (steps < 2 || steps > 32) return;
    const double position = std::fmod(q, bar0) / (beat0 / 2);
    const double nearest = std::round(position);
    if (std::abs(position - nearest) > 1.0 / 8) return;  // between the half beats
    onBeat[static_cast<size_t>(static_cast<int>(nearest) % steps)] += length;
  };

  // Oom-pah: a lone bass note (alone, or under one melody note) and, within a beat, the
  // chord's upper notes without it are one chord with that bass, as a musician reads it:
  // both sets are named by the upper notes and the bass, and so is the upper part played
  // again (the "pah, pah" of a waltz) until other notes come.
  int carriedBass = -1;
  NoteMask carriedUpper;
  // A new chord waits in `pending` until it has lasted the minimum, then is kept.
  std::optional<Report> pending;
  std::string pendingRoot;

  // Songs play the same sets again and again: each set's symbol in each key once.
  struct Spelled {
    std::string symbol, root;
    bool named;  // a chord, not a single note or an unclassified set
    std::string numeral;
  };
  std::map<std::pair<NoteMask, std::string>, Spelled> symbols;
  std::vector<Report> reports;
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
        chart.tooManyChords = true;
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
  while (fill(1)) {
    const SoundingSet current = ahead.front();
    fill(2);
    const std::int64_t from = current.tick;
    const std::int64_t to = ahead.size() > 1 ? ahead[1].tick : std::max(file.endTick, from);
    lastTick = std::max(lastTick, to);
    const NoteMask& set = current.notes;
    if (!set.Empty() && to > from) weigh(time.Quarters(from), time.Quarters(to) - time.Quarters(from));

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
        if (above.Count() >= 2 && next.Lowest() > lone) {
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
    std::string keyId = chart.keyId;
    if (options.detectKey) {
      keyId = detector.Key() != nullptr ? detector.Key()->id : "";
      if (to > from) detector.Add(set.Notes(), time.Seconds(to) - time.Seconds(from));
    }
    if (to <= from) continue;
    // The chord shown now: the run that waits to be long enough, else the last one kept.
    const Report* shown = pending ? &*pending : reports.empty() ? nullptr : &reports.back();
    // Between the hits of a comping pattern, silence or the melody alone (one pitch class)
    // for less than a beat keeps the chord.
    if (shown != nullptr && shown->named && bass < 0 && set.PitchClassCount() <= 1 &&
        time.Quarters(to) - time.Quarters(from) < beatQuarters(from) - 1e-9)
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
      Spelled spelled{"N.C.", "", false, ""};
      // The key resolved and the root spelled once, as the window's frame does.
      const KeyInfo* key = FindKey(keyId);
      const RootSpelling root = result ? RootSpellingInKey(*result, key) : RootSpelling{};
      if (result && options.transposition == Transposition::Concert) {
        spelled = {DisplaySymbol(*result, key, root.name, options.names), root.name, result->kind == ChordKind::Named,
                   RomanNumeral(*result, key, root, options.figures)};
      } else if (result) {
        // Written for a transposing instrument, in its key; the root that Key: Detect hears
        // stays the one that sounds.
        const std::set<int> written = WrittenNotes(std::set<int>(list.begin(), list.end()), options.transposition);
        const std::optional<ChordResult> writtenChord = NameChord(std::vector<int>(written.begin(), written.end()), options.names.chords);
        const KeyInfo* writtenKey = WrittenKey(key, options.transposition);
        if (writtenChord) {
          const RootSpelling writtenRoot = RootSpellingInKey(*writtenChord, writtenKey);
          spelled = {DisplaySymbol(*writtenChord, writtenKey, writtenRoot.name, options.names), root.name,
                     result->kind == ChordKind::Named,
                     IsNamedChord(*writtenChord) ? RomanNumeral(*writtenChord, writtenKey, writtenRoot, options.figures) : ""};
        }
      }
      known = symbols.emplace(std::make_pair(naming, keyId), std::move(spelled)).first;
    }
    const std::string& symbol = known->second.symbol;
    if (shown != nullptr && shown->symbol == symbol && shown->keyId == keyId) continue;  // goes on
    // A rest of a beat or more is N.C. from the first beat in it: the hit before it rings
    // out its beat.
    std::int64_t start = from;
    if (set.Empty() && shown != nullptr && shown->named) {
      const double q = time.Quarters(from), bar = bars.BarStart(bars.Bar(q)), beat = beatQuarters(from);
      start = std::clamp(time.TickAtQuarter(bar + std::ceil((q - bar) / beat - 1e-9) * beat), from, to);
    }
    // A chord that lasted less than the minimum is left out: what sounded before goes on
    // (a passing tone, the gaps of a rolled chord).
    if (!settle(start)) return chart;
    if (!reports.empty() && reports.back().symbol == symbol && reports.back().keyId == keyId) continue;  // goes on
    pending = Report{start, std::max(file.endTick, to), naming, symbol, keyId, known->second.named, known->second.numeral};
    pendingRoot = known->second.root;
  }
  if (!settle(lastTick)) return chart;
  for (Report& r : reports) r.endTick = std::max(r.endTick, r.startTick);
  if (!reports.empty()) reports.back().endTick = std::max(reports.back().endTick, lastTick);

  if (options.detectKey && detector.Key() != nullptr) chart.endKeyId = detector.Key()->id;

  // [Pickup] Given, or inferred when the music's downbeats clearly sit a number of beats
  // later than the file's bar lines (in a file with one meter).
  BarMap grid = bars;
  if (options.pickupBeats >= 0) {
    chart.pickupBeats = options.pickupBeats;
  } else if (bars.pieces.size() == 1 && steps >= 2 && steps <= 32 && time.Quarters(lastTick) >= 4 * bar0) {
    // Inferred when it puts clearly more music on beat 1 (a quarter more than none) in
    // four bars of music or more: each set weighs its length, a chord's start twice its
    // length more.
    for (const Report& r : reports)
      if (r.named) weigh(time.Quarters(r.startTick), 2 * (time.Quarters(r.endTick) - time.Quarters(r.startTick)));
    int best = 0;
    for (int b = 1; b < steps; ++b)
      if (onBeat[static_cast<size_t>(b)] > onBeat[static_cast<size_t>(best)]) best = b;
    if (best > 0 && onBeat[static_cast<size_t>(best)] >= 1.25 * onBeat[0]) chart.pickupBeats = best / 2.0;
    chart.pickupInferred = chart.pickupBeats > 0;
  }
  if (chart.pickupBeats > 0) {
    grid.SetPickup(chart.pickupBeats * beat0);
    chart.firstBar = 0;
  }
  for (const Report& r : reports) {
    const double q = time.Quarters(r.startTick);
    chart.chords.push_back({Round3(time.Seconds(r.startTick)), Round3(time.Seconds(r.endTick)), grid.Bar(q),
                            Round3(grid.Beat(q)), r.notes.Notes(), r.symbol, options.detectKey ? r.keyId : "", r.numeral,
                            r.startTick, r.endTick});
  }
  if (reports.empty()) return chart;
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
  size_t next = 0;  // the first report that starts after the current bar's start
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
    while (next < reports.size() && time.Quarters(reports[next].startTick) <= from + 1e-9) ++next;
    // The chord sounding at the bar line counts for the bar when it lasts the minimum into it.
    if (next > 0 && (time.Seconds(reports[next - 1].endTick) - time.SecondsAtQuarter(from)) * 1000 >= options.minMs &&
        time.Quarters(reports[next - 1].endTick) > from + 1e-9)
      take(reports[next - 1]);
    for (size_t r = next; r < reports.size() && time.Quarters(reports[r].startTick) < to - 1e-9; ++r) take(reports[r]);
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

std::string BeatsText(double beats) {
  char text[32];
  std::snprintf(text, sizeof text, beats == std::floor(beats) ? "%.0f" : "%.1f", beats);
  return text;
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
  char tempo[64];
  std::snprintf(tempo, sizeof tempo, "%.2f", chart.firstTempo);
  std::string bpm = tempo;
  while (bpm.back() == '0') bpm.pop_back();
  if (bpm.back() == '.') bpm.pop_back();
  text += "\nTempo: " + bpm + " BPM\nTime: " + std::to_string(chart.numerator) + "/" + std::to_string(chart.denominator) + "\n";
  if (chart.pickupBeats > 0)
    text += "Pickup: " + BeatsText(chart.pickupBeats) + (chart.pickupBeats == 1 ? " beat" : " beats") +
            (chart.pickupInferred ? " (inferred)\n" : " (from --pickup)\n");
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
    OrderedJson line = JsonObject(detected ? 7 : 6);
    Add(line, "start", c.start);
    Add(line, "end", c.end);
    Add(line, "bar", c.bar);
    Add(line, "beat", c.beat);
    Add(line, "notes", c.notes);
    if (detected) Add(line, "key", c.keyId.empty() ? OrderedJson(nullptr) : OrderedJson(c.keyId));
    const std::optional<ChordResult> result = NameChord(std::span<const int>(c.notes), chart.style);
    Add(line, "chord", result ? ChordJson(c.notes, detected ? c.keyId : chart.keyId, *result, chart.figures) : OrderedJson(nullptr));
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
  bool channelsGiven = false, drums = false;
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
    } else if (arg == "--pickup") {
      if (!hasValue || !ReadWhole(argv[i + 1], 0, 64, options.pickupBeats))
        return Fail("--pickup needs a whole number of beats, 0 (none) to 64");
      ++i;
    } else if (arg == "--channels") {
      if (!hasValue) return Fail("--channels needs channel numbers 1 to 16, for example 3,4");
      const std::string_view list = argv[++i];
      size_t start = 0;
      while (true) {
        const size_t comma = list.find(',', start);
        const std::string_view piece = list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        int channel = 0;
        if (!ReadWhole(piece, 1, 16, channel))
          return Fail("bad channel \"" + Printable(piece) + "\" (channels are 1 to 16, for example 3,4)");
        listed[static_cast<size_t>(channel - 1)] = true;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
      }
      channelsGiven = true;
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
  const std::string path = argv[fileIndex];
  std::string bytes, error;
  if (!platform::ReadWholeFile(path, kMidiFileLimit, bytes, error)) return Fail(Printable(path) + ": " + error);
  MidiFile file;
  if (!ReadMidiFile(bytes, file, error)) return Fail(Printable(path) + ": " + error);
  for (const std::string& warning : file.warnings) ReportError("--chart: " + Printable(path) + ": warning: " + warning);
  const Chart chart = BuildChart(file, options);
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
    if (title.size() > 4 && (title.ends_with(".mid") || title.ends_with(".MID"))) title.resize(title.size() - 4);
    if (!platform::WriteFileReplacing(musicXmlOut, ChartMusicXml(chart, title)))
      return Fail("--musicxml " + Printable(musicXmlOut) + ": the file cannot be written");
  }
  platform::WriteConsoleText(options.json ? ChartJsonLines(chart) : ChartText(chart));
  return 0;
}

}  // namespace veltrano
