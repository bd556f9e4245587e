// Notes from sound: the pitches sounding in mono audio, frame by frame, and the note set
// a chord is named from. The analyzer decimates to about 11 kHz, takes two spectra per
// hop (a long window for the bass, a short one above it for speed), maps them to a
// log-frequency spectrum of three bins a semitone, follows the tuning, and explains the
// spectrum by harmonic note templates with non-negative least squares. Everything it uses
// is allocated when it is made: Feed and the follower allocate nothing (the audio thread).
#pragma once

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/note_mask.h"

namespace veltrano {

inline constexpr int kAudioLowNote = 21;  // A0
inline constexpr int kAudioNotes = 88;    // to C8
inline constexpr int kAudioBinsPerSemitone = 3;
inline constexpr int kAudioLogBins = kAudioNotes * kAudioBinsPerSemitone;

// One analysed hop of the input.
struct AudioFrame {
  double seconds = 0;  // the input's time at the end of the frame's window
  std::array<float, kAudioNotes> notes{};  // each note's strength (templates' weights)
  float flux = 0;      // onset strength: the rise of the log spectrum since the last hop
  float lowFlux = 0;   // the same below C3, where a bass or a kick drum marks the beat
  float levelDb = -120;  // the input's peak in the hop, dB of full scale (the meter's)
  float rmsDb = -120;    // RMS over the short window, dB of full scale (the gate's)
};

// How the spectrum is explained. `harmonicDecay`: how steeply the note templates'
// harmonics fall off, one to the next. `whiteningFloor`: the smallest spread a register is
// divided by, as a share of the widest (1: one spread for all). The note set heard live is
// cleanest with a steep fall and little whitening (few stray harmonics in the set); a
// chart's chroma, summed over a beat, fits real instruments better with a gentle fall and
// each register brought to its own spread (bench/audio_charts.py).
struct AudioAnalysis {
  float harmonicDecay = 0.65f;
  float whiteningFloor = 1.0f;
  float fundamentalCap = 3.0f;  // a note's weight at most this many times its fundamental's
  float windowSeconds = 0.17f;  // the long window's length (the bass's; the short one is 85 ms)
  // Where the windows peak, as a share of their length: 0.5 is a Hann window; later leans
  // them toward the newest sound, so a new chord outweighs the last one sooner. Live, on
  // rendered tunes (bench/audio_live.sh): 0.5 named a piano's chords a median 103 ms after
  // their onsets, 0.65 95 ms, 0.75 87 ms, at 83.7%, 82.0% and 80.1% of them named.
  float windowPeak = 0.5f;
};
inline constexpr AudioAnalysis kLiveAnalysis{0.65f, 1.0f, 3.0f, 0.17f, 0.65f};
inline constexpr AudioAnalysis kChartAnalysis{0.85f, 0.3f, 1e9f};

class AudioAnalyzer {
 public:
  explicit AudioAnalyzer(double sampleRate, const AudioAnalysis& analysis = kLiveAnalysis);
  AudioAnalyzer(const AudioAnalyzer&) = delete;
  AudioAnalyzer& operator=(const AudioAnalyzer&) = delete;

  // Takes up to `count` samples and returns how many it took: it stops after a sample
  // that completes a frame, which `Frame()` then holds until the next call.
  size_t Feed(const float* samples, size_t count);
  bool HasFrame() const { return hasFrame_; }
  const AudioFrame& Frame() const { return frame_; }

  double HopSeconds() const { return hopSeconds_; }
  // How far the frames' evidence lags their time: the long window's centre.
  double LagSeconds() const { return lagSeconds_; }
  double AnalysisRate() const { return rate_; }
  // The tuning followed so far, cents from A = 440 Hz (within half a semitone).
  double TuningCents() const;
  // A tuning known beforehand (a file's second pass): held, no longer followed.
  void HoldTuning(double cents);
  void SetGainDb(float db) { gain_ = std::pow(10.0f, db / 20.0f); }

 private:
  void Analyse();
  void LogSpectrum(const std::vector<float>& window, int fromBin, int toBin);

  double inputRate_;
  AudioAnalysis analysis_;
  double rate_, hopSeconds_, lagSeconds_ = 0;
  int factor_;
  std::vector<float> fir_;        // the decimator's low-pass
  std::vector<float> history_;    // the last input samples, for the filter (twice, to read straight)
  size_t historyAt_ = 0;
  int phase_ = 0;                 // input samples since the last decimated one
  std::vector<float> ring_;       // decimated samples, the long window's length
  size_t ringAt_ = 0, sinceHop_ = 0, filled_ = 0;
  size_t longLength_, shortLength_, hop_;
  std::vector<float> longWindow_, shortWindow_;
  std::vector<std::complex<float>> fft_, twiddles_;
  std::vector<std::uint32_t> reversed_;
  size_t fftSize_;
  // Each log bin's share of the FFT bins (both windows are zero-padded to one size).
  std::vector<std::vector<std::pair<int, float>>> binMap_;
  int splitBin_;                  // log bins below it from the long window
  std::vector<float> log_, tuned_, previous_, white_, spread_;
  std::vector<float> gram_;       // templates' Gram matrix, kAudioNotes squared
  std::vector<std::vector<std::pair<int, float>>> templates_;  // each note's log bins
  std::vector<float> rhs_;
  std::array<float, kAudioNotes> weights_{}, cap_{};
  std::complex<double> tuningSum_{0, 0};
  bool tuningHeld_ = false;
  double heldTuningBins_ = 0;
  float gain_ = 1;
  float peak_ = 0;
  double samplesIn_ = 0;
  bool hasFrame_ = false;
  AudioFrame frame_;
};

// How the note set is read from the frames.
struct AudioNoteOptions {
  float gateDb = -50;  // quieter than this (RMS) is silence
  int maxNotes = 6;
};

// Notes that start, hold and end, from the analyzer's frames: a note starts when it is
// strong beside the frame's strongest, holds while it keeps some of that, and must be as
// strong as a new one for a while after an onset. No allocation.
class AudioNoteFollower {
 public:
  explicit AudioNoteFollower(AudioNoteOptions options = {}) : options_(options) {}
  void SetOptions(const AudioNoteOptions& options) { options_ = options; }
  // True when the set changed with this frame.
  bool Add(const AudioFrame& frame);
  const NoteMask& Notes() const { return notes_; }
  void Reset() { notes_ = {}, sinceOnset_ = 1000, fluxMean_ = 0; }

 private:
  AudioNoteOptions options_;
  NoteMask notes_;
  float fluxMean_ = 0;
  int sinceOnset_ = 1000;
};

// The analyzer and the follower as one, with the user's gain and gate: mono samples in,
// the sounding note set out. Made off the audio thread; Feed allocates nothing.
class AudioListener {
 public:
  explicit AudioListener(double sampleRate) : analyzer_(sampleRate) {}
  void SetGainDb(float db) {
    if (db != gainDb_) analyzer_.SetGainDb(gainDb_ = db);
  }
  void SetGateDb(float db) {
    if (db == gateDb_) return;
    AudioNoteOptions options;
    options.gateDb = gateDb_ = db;
    follower_.SetOptions(options);
  }
  // Feeds `count` samples; `changed(notes)` is called each time the set changes.
  template <typename Changed>
  void Feed(const float* samples, size_t count, Changed&& changed) {
    while (count > 0) {
      const size_t used = analyzer_.Feed(samples, count);
      samples += used, count -= used;
      if (!analyzer_.HasFrame()) continue;
      levelDb_ = analyzer_.Frame().levelDb;
      if (follower_.Add(analyzer_.Frame())) changed(follower_.Notes());
    }
  }
  const NoteMask& Notes() const { return follower_.Notes(); }
  // The peak of the last analysed hop, dB of full scale.
  float LevelDb() const { return levelDb_; }

 private:
  AudioAnalyzer analyzer_;
  AudioNoteFollower follower_;
  float gainDb_ = 0, gateDb_ = AudioNoteOptions{}.gateDb, levelDb_ = -120;  // the follower's own gate at first
};

// "Chord only": the pitch classes of `notes` voiced from the root the engine names (the
// root lowest), so that a band's bass does not make the name an inversion. It analyses,
// so it runs where the chord is named, not on the audio thread.
NoteMask VoicedFromRoot(const NoteMask& notes);
// The same with the root known (a table's answer): the root at C3's octave, the other
// pitch classes above it. No allocation.
NoteMask VoicedFrom(const NoteMask& notes, int root);

}  // namespace veltrano
