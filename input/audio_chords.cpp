// The beat tracker and beat-synchronous chord model of audio_chords.h. The beats follow
// Ellis's dynamic programming (the onset strength, a tempo from its autocorrelation under a
// prior around 120 BPM, then the best path of beats near that period); the chords are
// templates scored on each half beat's chroma of note weights, with the bass's share of the
// root, and a change penalised so that a passing melody note changes no chord.
#include "input/audio_chords.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrano {
namespace {

struct ChordType {
  std::array<int, 4> intervals;
  int count;
};
// Triads first: a tie goes to the simpler chord.
constexpr std::array<ChordType, 7> kTypes{{
    {{0, 4, 7, 0}, 3},   // major
    {{0, 3, 7, 0}, 3},   // minor
    {{0, 4, 7, 10}, 4},  // dominant seventh
    {{0, 3, 7, 10}, 4},  // minor seventh
    {{0, 4, 7, 11}, 4},  // major seventh
    {{0, 3, 6, 0}, 3},   // diminished
    {{0, 5, 7, 0}, 3},   // suspended fourth
}};
constexpr int kStates = 12 * static_cast<int>(kTypes.size()) + 1;  // the last: no chord
// Measured on folk tunes rendered to sound (bench/audio_charts.py): a change costs
// about one and a half spans' difference of fit; four-note chords need their fourth note
// clearly (a dominant seventh less so, being common); diminished and suspended chords need
// a little more than a triad; the bass's share of the root weighs as much as the fit.
constexpr float kChangeCost = 0.15f;
constexpr float kBassWeight = 1.0f;
constexpr float kFourNotes = 0.12f;
constexpr float kDominant = 0.03f;
constexpr float kRare = 0.05f;
// How sure a span is of its chord: its treble against kSureAt times the recording's
// typical (median) span's, down to kLeastSure; a span less sure weighs less against its
// neighbours, its bass too. On every tenth tune (and the tunes three, five and seven on)
// that named 1 to 2 points more of a piano's, an organ's and a band's chords with a guitar's
// as before (bench/audio_charts.py); 1.0 named fewer of an organ's, 2.0 fewer of a guitar's.
constexpr float kSureAt = 1.25f;
constexpr float kLeastSure = 0.2f;
constexpr float kTrebleFrom = 40.0f;  // E2: the treble fades in over the next eight semitones
constexpr float kTrebleTo = 66.0f;    // F#4: and fades to kHighFloor over the octave above
constexpr float kHighFloor = 0.3f;
constexpr float kBassTop = 48.0f;     // C3: the bass fades out over the eight below
constexpr double kLowOnsets = 2.0;    // the bass's onsets weigh twice the whole spectrum's

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// Beats `period` apart through `anchor`, from at or before 0 to past `end`.
std::vector<double> Grid(double anchor, double period, double end) {
  std::vector<double> beats;
  double first = anchor - std::ceil(anchor / period) * period;
  for (double t = first; t <= end + period; t += period) beats.push_back(t);
  return beats;
}

}  // namespace

AudioBeats FindBeats(const std::vector<AudioFrame>& frames, double hopSeconds, double lagSeconds, double bpm, double firstBeat) {
  AudioBeats out;
  const double end = frames.empty() ? 0 : frames.back().seconds;
  if (bpm > 0) {
    out.bpm = bpm;
    out.seconds = Grid(firstBeat, 60.0 / bpm, end);
    const auto at = std::min_element(out.seconds.begin(), out.seconds.end(),
                                     [&](double a, double b) { return std::abs(a - firstBeat) < std::abs(b - firstBeat); });
    out.firstDownbeat = static_cast<int>(at - out.seconds.begin());
    return out;
  }
  const int n = static_cast<int>(frames.size());
  // The onset strength, above its mean over a second, in its standard deviations.
  // Each of the whole spectrum's and the bass's, the low one weighing more: a bass or a
  // kick drum marks the beat more surely than the chords played between.
  std::vector<double> onset(static_cast<size_t>(n), 0.0);
  const int reach = std::max(1, static_cast<int>(0.5 / hopSeconds));
  for (const auto& [part, weight] : {std::pair{&AudioFrame::flux, 1.0}, std::pair{&AudioFrame::lowFlux, kLowOnsets}}) {
    std::vector<double> strength(static_cast<size_t>(n), 0.0);
    for (int t = 0; t < n; ++t) {
      double sum = 0;
      int count = 0;
      for (int j = std::max(0, t - reach); j <= std::min(n - 1, t + reach); ++j, ++count) sum += frames[static_cast<size_t>(j)].*part;
      strength[static_cast<size_t>(t)] = std::max(0.0, frames[static_cast<size_t>(t)].*part - sum / count);
    }
    double squares = 0;
    for (double v : strength) squares += v * v;
    const double deviation = n > 0 ? std::sqrt(squares / n) : 0;
    if (deviation > 0)
      for (int t = 0; t < n; ++t) onset[static_cast<size_t>(t)] += weight * strength[static_cast<size_t>(t)] / deviation;
  }
  double total = 0;
  for (double v : onset) total += v;
  if (n < static_cast<int>(4 / hopSeconds) || total <= 0) {  // too short or no onsets: a plain 120
    out.seconds = Grid(0, 0.5, end);
    return out;
  }

  // The tempo: the autocorrelation's best lag under a log-normal prior around 120 BPM.
  const int shortest = static_cast<int>(60.0 / 240 / hopSeconds), longest = static_cast<int>(60.0 / 40 / hopSeconds);
  double best = -1, period = 0.5 / hopSeconds;
  std::vector<double> strength(static_cast<size_t>(longest + 2), 0.0);
  for (int lag = shortest; lag <= longest + 1 && lag < n; ++lag) {
    double sum = 0;
    for (int t = lag; t < n; ++t) sum += onset[static_cast<size_t>(t)] * onset[static_cast<size_t>(t - lag)];
    strength[static_cast<size_t>(lag)] = sum / (n - lag);
  }
  for (int lag = shortest + 1; lag <= longest && lag + 1 < n; ++lag) {
    const double octaves = std::log2(60.0 / (lag * hopSeconds) / 120.0);
    const double weighted = strength[static_cast<size_t>(lag)] * std::exp(-0.5 * octaves * octaves / (0.9 * 0.9));
    if (weighted > best) {
      best = weighted;
      // Between frames: the peak of a parabola through the lag and its neighbours.
      const double a = strength[static_cast<size_t>(lag - 1)], b = strength[static_cast<size_t>(lag)],
                   c = strength[static_cast<size_t>(lag + 1)];
      const double bend = a - 2 * b + c;
      period = lag + (bend < 0 ? std::clamp(0.5 * (a - c) / bend, -0.5, 0.5) : 0.0);
    }
  }

  // The beats: each the onset there plus the best earlier beat, less the cost of a gap
  // away from the period.
  constexpr double kTightness = 100;
  std::vector<double> score(static_cast<size_t>(n));
  std::vector<int> back(static_cast<size_t>(n), -1);
  for (int t = 0; t < n; ++t) {
    double from = 0;
    for (int tau = t - static_cast<int>(std::round(2 * period)); tau <= t - static_cast<int>(std::round(period / 2)); ++tau) {
      if (tau < 0) continue;
      const double gap = std::log((t - tau) / period);
      const double s = score[static_cast<size_t>(tau)] - kTightness * gap * gap;
      if (back[static_cast<size_t>(t)] < 0 || s > from) from = s, back[static_cast<size_t>(t)] = tau;
    }
    score[static_cast<size_t>(t)] = onset[static_cast<size_t>(t)] + std::max(0.0, from);
    if (from <= 0) back[static_cast<size_t>(t)] = -1;
  }
  int last = n - 1;
  for (int t = std::max(0, n - static_cast<int>(period)); t < n; ++t)
    if (score[static_cast<size_t>(t)] > score[static_cast<size_t>(last)]) last = t;
  std::vector<double> found;
  for (int t = last; t >= 0; t = back[static_cast<size_t>(t)]) found.push_back(frames[static_cast<size_t>(t)].seconds - lagSeconds);
  std::reverse(found.begin(), found.end());
  if (found.size() < 4) {
    out.seconds = Grid(0, period * hopSeconds, end);
    out.bpm = 60.0 / (period * hopSeconds);
    return out;
  }
  std::vector<double> gaps;
  for (size_t i = 1; i < found.size(); ++i) gaps.push_back(found[i] - found[i - 1]);
  const double beat = Median(gaps);
  out.bpm = 60.0 / beat;
  // Out to both ends at the median beat: before the first found and after the last.
  for (double t = found.front() - beat; t > -beat; t -= beat) out.seconds.push_back(t);
  std::reverse(out.seconds.begin(), out.seconds.end());
  out.seconds.insert(out.seconds.end(), found.begin(), found.end());
  for (double t = found.back() + beat; t <= end + beat; t += beat) out.seconds.push_back(t);
  return out;
}

std::vector<double> SplitBeats(const std::vector<double>& beats, int parts) {
  std::vector<double> times;
  for (size_t i = 0; i + 1 < beats.size(); ++i)
    for (int p = 0; p < parts; ++p) times.push_back(beats[i] + (beats[i + 1] - beats[i]) * p / parts);
  if (!beats.empty()) times.push_back(beats.back());
  return times;
}

std::vector<NoteMask> SpanChords(const std::vector<AudioFrame>& frames, double lagSeconds, const std::vector<double>& beats,
                                 float gateDb) {
  const size_t spans = beats.size() > 1 ? beats.size() - 1 : 0;
  std::vector<std::array<float, kStates>> emission(spans);
  std::vector<std::array<float, 12>> bassOf(spans);
  std::vector<float> trebleOf(spans, 0.0f);  // 0: a silent span
  size_t f = 0;
  for (size_t s = 0; s < spans; ++s) {
    std::array<float, 12> treble{}, bass{};
    int count = 0, loud = 0;
    while (f < frames.size() && frames[f].seconds - lagSeconds < beats[s]) ++f;
    for (size_t j = f; j < frames.size() && frames[j].seconds - lagSeconds < beats[s + 1]; ++j, ++count) {
      if (frames[j].rmsDb < gateDb) continue;
      ++loud;
      // Each frame as a share of its strongest note, so that loud hits do not outweigh
      // the rest of the span.
      float most = 0;
      for (float v : frames[j].notes) most = std::max(most, v);
      if (most <= 0) continue;
      for (int m = 0; m < kAudioNotes; ++m) {
        const float v = frames[j].notes[static_cast<size_t>(m)] / most;
        const int note = kAudioLowNote + m;
        const float pitch = static_cast<float>(note);
        treble[static_cast<size_t>(note % 12)] +=
            v * std::clamp((pitch - kTrebleFrom) / 8.0f, 0.0f, 1.0f) * std::clamp(1.0f - (pitch - kTrebleTo) / 12.0f, kHighFloor, 1.0f);
        const float low = std::clamp((kBassTop - pitch) / 8.0f, 0.0f, 1.0f);
        bass[static_cast<size_t>(note % 12)] += v * low;
      }
    }
    std::array<float, kStates>& e = emission[s];
    e.fill(0.0f);
    float norm = 0, bassSum = 0;
    for (float v : treble) norm += v * v;
    for (float v : bass) bassSum += v;
    norm = std::sqrt(norm);
    if (loud * 2 <= count || norm <= 0) {  // mostly silence
      e[kStates - 1] = 1;
      continue;
    }
    for (float v : treble) trebleOf[s] += v;
    for (float& v : bass) v = bassSum > 0 ? v / bassSum : 0;
    bassOf[s] = bass;
    for (size_t type = 0; type < kTypes.size(); ++type)
      for (int root = 0; root < 12; ++root) {
        float dot = 0;
        for (int i = 0; i < kTypes[type].count; ++i)
          dot += treble[static_cast<size_t>((root + kTypes[type].intervals[static_cast<size_t>(i)]) % 12)];
        e[type * 12 + static_cast<size_t>(root)] =
            dot / (norm * std::sqrt(static_cast<float>(kTypes[type].count))) -
            (type == 2 ? kDominant : kTypes[type].count == 4 ? kFourNotes : 0.0f) - (type >= 5 ? kRare : 0.0f);
      }
  }
  // A span with less treble than the recording's usual (the bass note on the beat, the
  // chord after it) says little of the chord: it leans on its neighbours.
  std::vector<float> sounding;
  for (size_t s = 0; s < spans; ++s)
    if (trebleOf[s] > 0) sounding.push_back(trebleOf[s]);
  std::nth_element(sounding.begin(), sounding.begin() + static_cast<long>(sounding.size() / 2), sounding.end());
  const float typical = sounding.empty() ? 0.0f : sounding[sounding.size() / 2];
  for (size_t s = 0; s < spans; ++s) {
    if (trebleOf[s] <= 0) continue;
    const float sure = std::clamp(trebleOf[s] / (kSureAt * typical), kLeastSure, 1.0f);
    for (int k = 0; k < kStates - 1; ++k)
      emission[s][static_cast<size_t>(k)] = sure * (emission[s][static_cast<size_t>(k)] + kBassWeight * bassOf[s][static_cast<size_t>(k % 12)]);
  }
  // Viterbi: each state's best path, a change costing kChangeCost.
  std::vector<std::array<std::int16_t, kStates>> from(spans);
  std::array<float, kStates> total{};
  for (size_t s = 0; s < spans; ++s) {
    int leader = 0;
    for (int k = 1; k < kStates; ++k)
      if (total[static_cast<size_t>(k)] > total[static_cast<size_t>(leader)]) leader = k;
    std::array<float, kStates> next{};
    for (int k = 0; k < kStates; ++k) {
      const float stay = total[static_cast<size_t>(k)], move = total[static_cast<size_t>(leader)] - kChangeCost;
      from[s][static_cast<size_t>(k)] = static_cast<std::int16_t>(stay >= move ? k : leader);
      next[static_cast<size_t>(k)] = std::max(stay, move) + emission[s][static_cast<size_t>(k)];
    }
    total = next;
  }
  std::vector<NoteMask> chords(spans);
  if (spans == 0) return chords;
  int state = static_cast<int>(std::max_element(total.begin(), total.end()) - total.begin());
  for (size_t s = spans; s-- > 0;) {
    if (state < kStates - 1) {
      const ChordType& type = kTypes[static_cast<size_t>(state / 12)];
      const int root = state % 12;
      // The bass: the strongest low pitch class where it is a chord tone, else the root.
      int bassPc = root;
      float strongest = 0.3f;
      for (int i = 0; i < type.count; ++i) {
        const int pc = (root + type.intervals[static_cast<size_t>(i)]) % 12;
        if (bassOf[s][static_cast<size_t>(pc)] > strongest) strongest = bassOf[s][static_cast<size_t>(pc)], bassPc = pc;
      }
      NoteMask notes;
      notes.Add(48 + bassPc);
      for (int i = 0; i < type.count; ++i) notes.Add(60 + (root + type.intervals[static_cast<size_t>(i)]) % 12);
      chords[s] = notes;
    }
    state = from[s][static_cast<size_t>(state)];
  }
  return chords;
}

void PlaceBars(const std::vector<NoteMask>& chords, int parts, AudioBeats& beats, bool keepDownbeat) {
  const int given = beats.firstDownbeat;
  std::vector<int> changes;  // the beats a change falls nearest
  for (size_t i = 1; i < chords.size(); ++i)
    if (chords[i] != chords[i - 1] && !chords[i].Empty())
      changes.push_back(static_cast<int>((static_cast<int>(i) + parts / 2) / parts));
  if (changes.size() < 2) return;
  // A bar's length and phase that put the most changes on its first beat (4/4 also
  // takes half a point for each on its third).
  double bestShare = -1;
  for (int length : {4, 3}) {
    for (int phase = 0; phase < length; ++phase) {
      if (keepDownbeat && phase != given % length) continue;
      double on = 0;
      for (int c : changes) {
        const int at = ((c - phase) % length + length) % length;
        if (at == 0) on += 1;
        else if (length == 4 && at == 2) on += 0.5;
      }
      const double share = on / static_cast<double>(changes.size()) - (length == 3 ? 0.1 : 0.0);
      if (share > bestShare) bestShare = share, beats.beatsPerBar = length, beats.firstDownbeat = keepDownbeat ? given : phase;
    }
  }
}

}  // namespace veltrano
