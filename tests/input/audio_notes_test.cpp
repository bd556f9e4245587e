// Notes from sound: chords of two to six notes with harmonics (piano- and guitar-like
// tones), at the common sample rates and out of tune by up to half a semitone, heard as
// their notes once the tuning is followed; silence and a quiet input below the gate as
// none; a new chord after an onset, with no note of the old one left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "input/audio_notes.h"
#include "tests/support/tones.h"

namespace veltrano {
namespace {

std::vector<float> Chord(const std::vector<int>& notes, double rate, double seconds, double cents = 0, double level = 0.3,
                         double decay = 1.5) {
  return test::StruckChord(notes, rate, seconds, cents, level, decay);
}

// The note set the follower holds once `samples` have been fed, in blocks of 256.
NoteMask Heard(AudioAnalyzer& analyzer, AudioNoteFollower& follower, const std::vector<float>& samples) {
  for (size_t at = 0; at < samples.size();) {
    const size_t block = std::min<size_t>(256, samples.size() - at);
    const float* p = samples.data() + at;
    size_t left = block;
    while (left > 0) {
      const size_t used = analyzer.Feed(p, left);
      p += used, left -= used;
      if (analyzer.HasFrame()) follower.Add(analyzer.Frame());
    }
    at += block;
  }
  return follower.Notes();
}

NoteMask Of(std::vector<int> notes) { return NoteMask::Of(std::set<int>(notes.begin(), notes.end())); }

TEST(AudioNotes, ChordsAreHeardAsTheirNotes) {
  const struct { const char* what; std::vector<int> notes; double rate; double cents; } rows[] = {
      {"C major, piano register", {48, 60, 64, 67}, 48000, 0},
      {"A minor at 44.1 kHz", {45, 57, 60, 64}, 44100, 0},
      {"an interval", {60, 67}, 48000, 0},
      {"G7 at 96 kHz", {43, 59, 62, 65}, 96000, 0},
      {"E major open on a guitar, six notes", {40, 47, 52, 56, 59, 64}, 48000, 0},
      {"D major, 40 cents sharp", {50, 62, 66, 69}, 48000, 40},
      {"F major, 45 cents flat", {41, 53, 57, 60}, 44100, -45},
  };
  for (const auto& r : rows) {
    AudioAnalyzer analyzer(r.rate);
    AudioNoteFollower follower;
    // A first chord lets the tuning be found; the same chord struck again is then heard.
    Heard(analyzer, follower, Chord(r.notes, r.rate, 3, r.cents, 0.3, 0.3));
    // What names the chord: its pitch classes and its lowest note (a doubling an octave up
    // may be heard or not: it is one of the lower note's harmonics too).
    const NoteMask heard = Heard(analyzer, follower, Chord(r.notes, r.rate, 0.6, r.cents, 0.3, 0.3));
    EXPECT_EQ(heard.PitchClassMask(), Of(r.notes).PitchClassMask()) << r.what << ": heard " << heard.Count() << " notes";
    EXPECT_EQ(heard.Lowest(), r.notes.front()) << r.what;
    EXPECT_NEAR(analyzer.TuningCents(), r.cents, 10) << r.what;
  }
}

TEST(AudioNotes, SilenceAndTheGate) {
  AudioAnalyzer analyzer(48000);
  AudioNoteFollower follower;
  EXPECT_TRUE(Heard(analyzer, follower, std::vector<float>(48000, 0.0f)).Empty());
  // -66 dB of full scale is under a -60 dB gate, heard with the gate off.
  const std::vector<float> quiet = Chord({48, 60, 64, 67}, 48000, 1, 0, 0.0005, 0.1);
  AudioNoteOptions gated;
  gated.gateDb = -60;
  follower.SetOptions(gated);
  EXPECT_TRUE(Heard(analyzer, follower, quiet).Empty());
  AudioNoteOptions open;
  open.gateDb = -120;
  follower.SetOptions(open);
  EXPECT_EQ(Heard(analyzer, follower, quiet).PitchClassMask(), Of({0, 4, 7}).PitchClassMask());
  // Input gain lifts it over the gate again.
  analyzer.SetGainDb(24);
  follower.SetOptions(gated);
  EXPECT_EQ(Heard(analyzer, follower, quiet).PitchClassMask(), Of({0, 4, 7}).PitchClassMask());
  // Non-finite samples (a broken driver) are silence, and the solver recovers.
  analyzer.SetGainDb(0);
  std::vector<float> broken(4800, std::nanf(""));
  Heard(analyzer, follower, broken);
  EXPECT_EQ(Heard(analyzer, follower, Chord({45, 57, 60, 64}, 48000, 1)).PitchClassMask(), Of({45, 57, 60, 64}).PitchClassMask());
}

TEST(AudioNotes, ANewChordReplacesTheOldOneWithNothingLeftBehind) {
  AudioAnalyzer analyzer(48000);
  AudioNoteFollower follower;
  Heard(analyzer, follower, Chord({48, 60, 64, 67}, 48000, 1));
  // F major struck while C major still rings (its notes decaying, not stopped).
  std::vector<float> next = Chord({41, 57, 60, 65}, 48000, 1);
  const std::vector<float> ringing = Chord({48, 60, 64, 67}, 48000, 2);
  for (size_t i = 0; i < next.size(); ++i) next[i] += 0.3f * ringing[i + 48000];
  const NoteMask heard = Heard(analyzer, follower, next);
  EXPECT_EQ(heard.PitchClassMask(), Of({41, 57, 60, 65}).PitchClassMask());
  EXPECT_EQ(heard.Lowest(), 41);
}

// A bright chord (each harmonic 0.9 of the one below): from the hop after its onset on,
// no harmonic of its notes is taken for a note of another pitch class, such as the major
// seventh that the third's third harmonic sounds.
TEST(AudioNotes, ABrightChordsHarmonicsAreNoNotesOfTheirOwn) {
  for (const std::vector<int>& chord : {std::vector<int>{57, 61, 64}, std::vector<int>{50, 54, 57, 62}, std::vector<int>{55, 59, 62}}) {
    SCOPED_TRACE(chord.front());
    AudioAnalyzer analyzer(48000);
    AudioNoteFollower follower;
    const std::vector<float> sound = test::StruckChord(chord, 48000, 0.6, 0, 0.3, 1.5, 0.9);
    const std::uint16_t classes = Of(chord).PitchClassMask();
    int frames = 0, strays = 0;
    for (size_t at = 0; at < sound.size(); at += 256) {
      const float* p = sound.data() + at;
      size_t left = std::min<size_t>(256, sound.size() - at);
      while (left > 0) {
        const size_t used = analyzer.Feed(p, left);
        p += used, left -= used;
        if (!analyzer.HasFrame()) continue;
        follower.Add(analyzer.Frame());
        // The first hop after silence hears the short window alone: from the next one on.
        if (++frames > 1) strays += (follower.Notes().PitchClassMask() & ~classes) != 0;
      }
    }
    EXPECT_GT(frames, 20);
    EXPECT_EQ(strays, 0) << frames;
    EXPECT_EQ(follower.Notes().PitchClassMask(), classes);
  }
}

TEST(AudioNotes, ChordOnlyVoicesFromTheRoot) {
  EXPECT_EQ(VoicedFromRoot(Of({40, 60, 67})), Of({48, 52, 55}));  // C/E: C E G from C
  EXPECT_EQ(VoicedFromRoot(Of({60, 64})), Of({60, 64}));          // no chord named: as heard
}

}  // namespace
}  // namespace veltrano
