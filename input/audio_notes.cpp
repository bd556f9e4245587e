// The analyzer and note follower of audio_notes.h. Method (why in docs/CONTRIBUTING.md):
// a log-frequency spectrum, its tuning from the phase of its three bins a semitone,
// spectral whitening, then non-negative least squares against harmonic templates, solved
// by coordinate descent from the last frame's answer.
#include "input/audio_notes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "engine/chord_analysis.h"

namespace veltrano {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kHarmonics = 12;
constexpr int kSolverSweeps = 24;
constexpr int kSplitNote = 74;  // D5: from here up the short window's spectrum is used
constexpr int kFreshHops = 8;
constexpr int kSpillBelow = 55;     // G3
constexpr float kSpillShare = 0.5f;
// Harmonics 2 to 8 of a note, in semitones above it.
constexpr std::array<int, 7> kHarmonicIntervals = {12, 19, 24, 28, 31, 34, 36};
constexpr float kHarmonicShare = 1.0f;
constexpr int kLowFluxBins = (48 - kAudioLowNote) * kAudioBinsPerSemitone;  // below C3

// The frequency of log bin `k` (bin 3n+1 is note 21+n).
double BinHz(double k) { return 440.0 * std::pow(2.0, (kAudioLowNote + (k - 1) / kAudioBinsPerSemitone - 69) / 12.0); }

size_t PowerOfTwoNear(double n) { return size_t{1} << static_cast<int>(std::lround(std::log2(n))); }

}  // namespace

AudioAnalyzer::AudioAnalyzer(double sampleRate, const AudioAnalysis& analysis) : inputRate_(sampleRate), analysis_(analysis) {
  factor_ = std::max(1, static_cast<int>(sampleRate / 11000.0));
  rate_ = inputRate_ / factor_;
  // The decimator: a windowed sinc below 45% of the new rate.
  const int taps = factor_ > 1 ? 16 * factor_ + 1 : 1;
  fir_.resize(static_cast<size_t>(taps));
  const double cutoff = 0.45 / factor_;  // cycles per input sample
  double sum = 0;
  for (int n = 0; n < taps; ++n) {
    const double x = n - (taps - 1) / 2.0;
    const double sinc = x == 0 ? 2 * cutoff : std::sin(2 * kPi * cutoff * x) / (kPi * x);
    const double blackman = taps == 1 ? 1 : 0.42 - 0.5 * std::cos(2 * kPi * n / (taps - 1)) + 0.08 * std::cos(4 * kPi * n / (taps - 1));
    fir_[static_cast<size_t>(n)] = static_cast<float>(sinc * blackman);
    sum += sinc * blackman;
  }
  for (float& f : fir_) f = static_cast<float>(f / sum);
  history_.assign(2 * fir_.size(), 0.0f);

  longLength_ = PowerOfTwoNear(analysis_.windowSeconds * rate_);
  shortLength_ = PowerOfTwoNear(0.085 * rate_);
  hop_ = shortLength_ / 4;
  hopSeconds_ = static_cast<double>(hop_) / rate_;
  fftSize_ = 2 * longLength_;
  ring_.assign(longLength_, 0.0f);
  // A raised cosine up to the peak and another down from it (a Hann window when the peak
  // is in the middle).
  const double peak = std::clamp(static_cast<double>(analysis_.windowPeak), 0.1, 0.9);
  auto window = [peak](size_t n) {
    std::vector<float> w(n);
    for (size_t i = 0; i < n; ++i) {
      const double x = (static_cast<double>(i) + 0.5) / static_cast<double>(n);
      w[i] = static_cast<float>(x < peak ? 0.5 - 0.5 * std::cos(kPi * x / peak) : 0.5 + 0.5 * std::cos(kPi * (x - peak) / (1 - peak)));
    }
    return w;
  };
  longWindow_ = window(longLength_);
  shortWindow_ = window(shortLength_);
  // The evidence's lag: how far before the window's end its weight is centred.
  double weight = 0, moment = 0;
  for (size_t i = 0; i < longLength_; ++i) {
    weight += longWindow_[i];
    moment += longWindow_[i] * (static_cast<double>(longLength_ - i) - 0.5);
  }
  lagSeconds_ = moment / weight / rate_;
  fft_.resize(fftSize_);
  twiddles_.resize(fftSize_ / 2);
  for (size_t i = 0; i < fftSize_ / 2; ++i)
    twiddles_[i] = std::polar(1.0f, static_cast<float>(-2 * kPi * static_cast<double>(i) / static_cast<double>(fftSize_)));
  reversed_.resize(fftSize_);
  int bits = 0;
  while ((size_t{1} << bits) < fftSize_) ++bits;
  for (size_t i = 0; i < fftSize_; ++i) {
    std::uint32_t r = 0;
    for (int b = 0; b < bits; ++b)
      if (i & (size_t{1} << b)) r |= 1u << (bits - 1 - b);
    reversed_[i] = r;
  }

  // Each log bin reads the FFT bins between its neighbours' centres (their strongest, by
  // a triangle); where none fall between, the spectrum interpolated at its centre.
  const double binHz = rate_ / static_cast<double>(fftSize_);
  auto map = [&](std::vector<std::vector<std::pair<int, float>>>& into) {
    into.assign(kAudioLogBins, {});
    for (int k = 0; k < kAudioLogBins; ++k) {
      const double centre = BinHz(k), below = BinHz(k - 1), above = BinHz(k + 1);
      auto& bins = into[static_cast<size_t>(k)];
      if (centre >= rate_ / 2) continue;
      for (int j = static_cast<int>(std::ceil(below / binHz)); j * binHz < above && j < static_cast<int>(fftSize_ / 2); ++j) {
        const double distance = std::abs(std::log2(j * binHz / centre)) * 12 * kAudioBinsPerSemitone;
        if (distance < 1) bins.push_back({j, static_cast<float>(1 - distance)});
      }
      if (bins.size() < 2) {
        bins.clear();
        const double at = centre / binHz;
        const int j = static_cast<int>(at);
        bins.push_back({j, static_cast<float>(1 - (at - j))});
        bins.push_back({j + 1, static_cast<float>(at - j)});
        bins.push_back({-1, 0});  // marks interpolation: sum, not strongest
      }
    }
  };
  map(binMap_);
  splitBin_ = (kSplitNote - kAudioLowNote) * kAudioBinsPerSemitone;
  log_.assign(kAudioLogBins, 0.0f);
  tuned_.assign(kAudioLogBins, 0.0f);
  previous_.assign(kAudioLogBins, 0.0f);
  white_.assign(kAudioLogBins, 0.0f);
  spread_.assign(kAudioLogBins, 0.0f);

  // The harmonic templates and their Gram matrix.
  templates_.assign(kAudioNotes, {});
  for (int m = 0; m < kAudioNotes; ++m) {
    std::vector<float> column(kAudioLogBins, 0.0f);
    float amplitude = 1;
    for (int h = 1; h <= kHarmonics; ++h, amplitude *= analysis_.harmonicDecay) {
      const double at = kAudioBinsPerSemitone * m + 1 + 12.0 * kAudioBinsPerSemitone * std::log2(h);
      const int k = static_cast<int>(at);
      const float part = static_cast<float>(at - k);
      if (k < kAudioLogBins) column[static_cast<size_t>(k)] += amplitude * (1 - part);
      if (k + 1 < kAudioLogBins) column[static_cast<size_t>(k + 1)] += amplitude * part;
    }
    for (int k = 0; k < kAudioLogBins; ++k)
      if (column[static_cast<size_t>(k)] > 0) templates_[static_cast<size_t>(m)].push_back({k, column[static_cast<size_t>(k)]});
  }
  gram_.assign(static_cast<size_t>(kAudioNotes) * kAudioNotes, 0.0f);
  for (int a = 0; a < kAudioNotes; ++a)
    for (int b = 0; b < kAudioNotes; ++b) {
      float dot = 0;
      for (const auto& [k, v] : templates_[static_cast<size_t>(a)])
        for (const auto& [k2, v2] : templates_[static_cast<size_t>(b)])
          if (k == k2) dot += v * v2;
      gram_[static_cast<size_t>(a) * kAudioNotes + static_cast<size_t>(b)] = dot;
    }
  rhs_.assign(kAudioNotes, 0.0f);
}

double AudioAnalyzer::TuningCents() const {
  if (tuningHeld_) return heldTuningBins_ * 100.0 / kAudioBinsPerSemitone;
  if (std::abs(tuningSum_) == 0) return 0;
  return std::arg(tuningSum_) / (2 * kPi) * 100.0;
}

void AudioAnalyzer::HoldTuning(double cents) {
  tuningHeld_ = true;
  heldTuningBins_ = std::clamp(cents, -50.0, 50.0) * kAudioBinsPerSemitone / 100.0;
}

size_t AudioAnalyzer::Feed(const float* samples, size_t count) {
  hasFrame_ = false;
  const size_t taps = fir_.size();
  for (size_t i = 0; i < count; ++i) {
    float x = samples[i] * gain_;
    if (!std::isfinite(x)) x = 0;  // a broken file or driver must not poison the solver's warm start
    peak_ = std::max(peak_, std::abs(x));
    history_[historyAt_] = x;
    history_[historyAt_ + taps] = x;
    historyAt_ = (historyAt_ + 1) % taps;
    samplesIn_ += 1;
    if (++phase_ < factor_) continue;
    phase_ = 0;
    float y = 0;
    const float* h = &history_[historyAt_];  // oldest first
    for (size_t t = 0; t < taps; ++t) y += h[t] * fir_[t];
    ring_[ringAt_] = y;
    ringAt_ = (ringAt_ + 1) % longLength_;
    filled_ = std::min(filled_ + 1, longLength_);
    if (++sinceHop_ < hop_) continue;
    sinceHop_ = 0;
    Analyse();
    return i + 1;
  }
  return count;
}

void AudioAnalyzer::LogSpectrum(const std::vector<float>& window, int fromBin, int toBin) {
  const size_t length = window.size();
  // The last `length` samples, windowed, zero-padded to the FFT size.
  for (size_t i = 0; i < fftSize_; ++i) fft_[i] = 0;
  const size_t start = (ringAt_ + longLength_ - length) % longLength_;
  for (size_t i = 0; i < length; ++i) fft_[reversed_[i]] = ring_[(start + i) % longLength_] * window[i];
  for (size_t size = 2; size <= fftSize_; size *= 2) {
    const size_t half = size / 2, step = fftSize_ / size;
    for (size_t base = 0; base < fftSize_; base += size)
      for (size_t j = 0; j < half; ++j) {
        const std::complex<float> t = twiddles_[j * step] * fft_[base + j + half];
        fft_[base + j + half] = fft_[base + j] - t;
        fft_[base + j] += t;
      }
  }
  float windowSum = 0;
  for (size_t i = 0; i < length; ++i) windowSum += window[i];
  const float scale = 2.0f / windowSum;
  for (int k = fromBin; k < toBin; ++k) {
    const auto& bins = binMap_[static_cast<size_t>(k)];
    float value = 0;
    if (!bins.empty() && bins.back().first < 0) {
      for (size_t b = 0; b + 1 < bins.size(); ++b) value += std::abs(fft_[static_cast<size_t>(bins[b].first)]) * bins[b].second;
    } else {
      for (const auto& [j, w] : bins) value = std::max(value, std::abs(fft_[static_cast<size_t>(j)]) * w);
    }
    log_[static_cast<size_t>(k)] = value * scale;
  }
}

void AudioAnalyzer::Analyse() {
  LogSpectrum(longWindow_, 0, splitBin_);
  LogSpectrum(shortWindow_, splitBin_, kAudioLogBins);

  // Onset strength, and the tuning: a peak off the bins' centres by d bins turns the sum
  // of the spectrum around the three bin positions by 2*pi*d/3.
  float flux = 0, lowFlux = 0;
  std::complex<double> turn{0, 0};
  for (int k = 0; k < kAudioLogBins; ++k) {
    const float v = log_[static_cast<size_t>(k)];
    const float rise = std::max(0.0f, std::log1p(1000 * v) - std::log1p(1000 * previous_[static_cast<size_t>(k)]));
    flux += rise;
    if (k < kLowFluxBins) lowFlux += rise;
    previous_[static_cast<size_t>(k)] = v;
    turn += std::polar(static_cast<double>(v), 2 * kPi * ((k - 1) % 3) / 3.0);
  }
  tuningSum_ = tuningSum_ * 0.995 + turn;
  const double shift = tuningHeld_ ? heldTuningBins_ : TuningCents() * kAudioBinsPerSemitone / 100.0;
  for (int k = 0; k < kAudioLogBins; ++k) {
    const double at = k + shift;
    const int j = static_cast<int>(std::floor(at));
    const float part = static_cast<float>(at - j);
    const float a = j >= 0 && j < kAudioLogBins ? log_[static_cast<size_t>(j)] : 0.0f;
    const float b = j + 1 >= 0 && j + 1 < kAudioLogBins ? log_[static_cast<size_t>(j + 1)] : 0.0f;
    tuned_[static_cast<size_t>(k)] = a * (1 - part) + b * part;
  }

  // Whitening: above the octave's mean, in the octave's standard deviations, where those
  // are no smaller than a share of the largest (quiet registers' noise stays small).
  constexpr int kReach = 18;
  float widest = 0;
  for (int k = 0; k < kAudioLogBins; ++k) {
    const int lo = std::max(0, k - kReach), hi = std::min(kAudioLogBins - 1, k + kReach);
    float sum = 0, squares = 0;
    for (int j = lo; j <= hi; ++j) {
      sum += tuned_[static_cast<size_t>(j)];
      squares += tuned_[static_cast<size_t>(j)] * tuned_[static_cast<size_t>(j)];
    }
    const float n = static_cast<float>(hi - lo + 1), mean = sum / n;
    const float deviation = std::sqrt(std::max(0.0f, squares / n - mean * mean));
    white_[static_cast<size_t>(k)] = tuned_[static_cast<size_t>(k)] - mean;
    spread_[static_cast<size_t>(k)] = deviation;
    widest = std::max(widest, deviation);
  }
  const float floor = std::max(analysis_.whiteningFloor * widest, 1e-9f);
  for (int k = 0; k < kAudioLogBins; ++k) {
    const float v = white_[static_cast<size_t>(k)];
    white_[static_cast<size_t>(k)] = v > 0 ? v / std::max(spread_[static_cast<size_t>(k)], floor) : 0.0f;
  }

  // Non-negative least squares by coordinate descent, from the last frame's weights.
  float most = 0;
  for (int m = 0; m < kAudioNotes; ++m) {
    float dot = 0;
    for (const auto& [k, v] : templates_[static_cast<size_t>(m)]) dot += v * white_[static_cast<size_t>(k)];
    rhs_[static_cast<size_t>(m)] = dot;
    most = std::max(most, dot);
  }
  const float sparsity = 0.02f * most;
  // A note is no louder than a few times what sounds at its fundamental: C4 and G4 alone
  // are not a C3 whose fundamental is missing (its second and third harmonics).
  for (int m = 0; m < kAudioNotes; ++m) {
    const int k = kAudioBinsPerSemitone * m + 1;
    float at = white_[static_cast<size_t>(k)];
    if (k > 0) at = std::max(at, white_[static_cast<size_t>(k - 1)]);
    if (k + 1 < kAudioLogBins) at = std::max(at, white_[static_cast<size_t>(k + 1)]);
    cap_[static_cast<size_t>(m)] = analysis_.fundamentalCap * at;
  }
  for (int sweep = 0; sweep < kSolverSweeps; ++sweep)
    for (int m = 0; m < kAudioNotes; ++m) {
      const float* row = &gram_[static_cast<size_t>(m) * kAudioNotes];
      float g = rhs_[static_cast<size_t>(m)] - sparsity;
      for (int j = 0; j < kAudioNotes; ++j) g -= row[j] * weights_[static_cast<size_t>(j)];
      weights_[static_cast<size_t>(m)] =
          std::clamp(weights_[static_cast<size_t>(m)] + g / row[m], 0.0f, cap_[static_cast<size_t>(m)]);
    }

  float squares = 0;
  for (size_t i = longLength_ - shortLength_; i < longLength_; ++i) {
    const float v = ring_[(ringAt_ + i) % longLength_];
    squares += v * v;
  }
  frame_.seconds = samplesIn_ / inputRate_;
  frame_.notes = weights_;
  frame_.flux = flux;
  frame_.lowFlux = lowFlux;
  frame_.levelDb = peak_ > 1e-6f ? 20 * std::log10(peak_) : -120.0f;
  const float rms = std::sqrt(squares / static_cast<float>(shortLength_));
  frame_.rmsDb = rms > 1e-6f ? 20 * std::log10(rms) : -120.0f;
  peak_ = 0;
  hasFrame_ = true;
}

bool AudioNoteFollower::Add(const AudioFrame& frame) {
  const NoteMask before = notes_;
  float most = 0;
  for (float v : frame.notes) most = std::max(most, v);
  // An onset: the spectrum rises well above its recent mean.
  const bool onset = frame.flux > 2.5f * fluxMean_ + 1.0f && sinceOnset_ > 2;
  fluxMean_ = 0.85f * fluxMean_ + 0.15f * frame.flux;
  sinceOnset_ = onset ? 0 : std::min(sinceOnset_ + 1, 1000);
  if (frame.rmsDb < options_.gateDb || most <= 0) {
    notes_ = {};
    return notes_ != before;
  }
  // For a while after an onset (170 ms: a strum's notes come one by one, the old chord
  // rings on) a held note must be as strong as a new one to stay. Measured on rendered
  // tunes (bench/audio_live.sh): three hops named a guitar's chords 67% of the time, eight 99%.
  const bool fresh = sinceOnset_ <= kFreshHops;
  constexpr float kStart = 0.30f, kHold = 0.14f;
  std::array<float, kAudioNotes> kept{};
  for (int m = 0; m < kAudioNotes; ++m) {
    const float share = frame.notes[static_cast<size_t>(m)] / most;
    const bool sounding = notes_.Has(kAudioLowNote + m);
    const float needs = sounding && !fresh ? kHold : kStart;
    if (share >= needs) kept[static_cast<size_t>(m)] = share;
  }
  // Low in the range the window cannot part a semitone well: a note beside a much stronger
  // neighbour there is that neighbour's spill, not a note of its own.
  for (int m = 0; m + kAudioLowNote < kSpillBelow; ++m) {
    const float self = frame.notes[static_cast<size_t>(m)];
    const float below = m > 0 ? frame.notes[static_cast<size_t>(m - 1)] : 0.0f, above = frame.notes[static_cast<size_t>(m + 1)];
    if (self < kSpillShare * std::max(below, above)) kept[static_cast<size_t>(m)] = 0;
  }
  // Above the split the short window hears a new chord's harmonics before the long one
  // has its fundamentals' full weight, so their templates do not explain them yet: a note
  // there at a harmonic of a note below the split is that harmonic while the onset is
  // fresh, and later unless it outweighs that note.
  for (int m = kSplitNote - kAudioLowNote; m < kAudioNotes; ++m) {
    if (kept[static_cast<size_t>(m)] <= 0) continue;
    for (int interval : kHarmonicIntervals) {
      const int low = m - interval;
      if (low < 0 || low + kAudioLowNote >= kSplitNote || kept[static_cast<size_t>(low)] <= 0) continue;
      if (fresh || frame.notes[static_cast<size_t>(m)] < kHarmonicShare * frame.notes[static_cast<size_t>(low)]) {
        kept[static_cast<size_t>(m)] = 0;
        break;
      }
    }
  }
  // The strongest few.
  NoteMask next;
  for (int n = 0; n < options_.maxNotes; ++n) {
    int best = -1;
    for (int m = 0; m < kAudioNotes; ++m)
      if (kept[static_cast<size_t>(m)] > 0 && (best < 0 || kept[static_cast<size_t>(m)] > kept[static_cast<size_t>(best)])) best = m;
    if (best < 0) break;
    next.Add(kAudioLowNote + best);
    kept[static_cast<size_t>(best)] = 0;
  }
  notes_ = next;
  return notes_ != before;
}

NoteMask VoicedFromRoot(const NoteMask& notes) {
  const std::uint16_t classes = notes.PitchClassMask();
  std::vector<int> set;
  for (int pc = 0; pc < 12; ++pc)
    if (classes & (1u << pc)) set.push_back(60 + pc);
  const int root = set.size() >= 3 ? NamedChordRoot(std::span<const int>(set)) : -1;
  return VoicedFrom(notes, root);
}

NoteMask VoicedFrom(const NoteMask& notes, int root) {
  if (root < 0 || root > 11) return notes;
  const std::uint16_t classes = notes.PitchClassMask();
  NoteMask voiced;
  for (int pc = 0; pc < 12; ++pc)
    if (classes & (1u << pc)) voiced.Add(48 + root + (pc - root + 12) % 12);
  return voiced;
}

}  // namespace veltrano
