// --chart through the real binary: files made by a small writer here (each row: events
// in, chart out), files made by abc2midi from tunes with chord symbols, and bad files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/process.h"
#include "tests/support/process.h"

namespace veltrano {
namespace {

using test::ProcessResult;

// [Writer] Standard MIDI Files from events at absolute ticks.
struct Ev {
  long tick;
  std::vector<unsigned char> bytes;  // status and data, or FF type length... for meta
};

std::string VarLen(unsigned long value) {
  std::string out(1, static_cast<char>(value & 0x7F));
  while (value >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  return out;
}

std::string Big(unsigned long value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

std::string Track(std::vector<Ev> events) {
  std::stable_sort(events.begin(), events.end(), [](const Ev& a, const Ev& b) { return a.tick < b.tick; });
  std::string body;
  long last = 0;
  for (const Ev& e : events) {
    body += VarLen(static_cast<unsigned long>(e.tick - last));
    body.append(e.bytes.begin(), e.bytes.end());
    last = e.tick;
  }
  body += std::string("\x00\xFF\x2F\x00", 4);
  return "MTrk" + Big(body.size(), 4) + body;
}

std::string File(int format, int division, const std::vector<std::vector<Ev>>& tracks) {
  std::string file = "MThd" + Big(6, 4) + Big(static_cast<unsigned long>(format), 2) + Big(tracks.size(), 2) +
                     Big(static_cast<unsigned long>(division), 2);
  for (const auto& t : tracks) file += Track(t);
  return file;
}

// A chord of `notes` on `channel` (0-based) from `from` to `to`.
void Chord(std::vector<Ev>& t, long from, long to, std::vector<int> notes, int channel = 0) {
  for (int n : notes) {
    t.push_back({from, {static_cast<unsigned char>(0x90 | channel), static_cast<unsigned char>(n), 100}});
    t.push_back({to, {static_cast<unsigned char>(0x80 | channel), static_cast<unsigned char>(n), 0}});
  }
}
Ev Tempo(long tick, unsigned long micros) {
  return {tick, {0xFF, 0x51, 3, static_cast<unsigned char>(micros >> 16), static_cast<unsigned char>(micros >> 8),
                 static_cast<unsigned char>(micros)}};
}
Ev Meter(long tick, int numerator, int power) {
  return {tick, {0xFF, 0x58, 4, static_cast<unsigned char>(numerator), static_cast<unsigned char>(power), 24, 8}};
}
Ev KeySig(long tick, int sharps, bool minor) {
  return {tick, {0xFF, 0x59, 2, static_cast<unsigned char>(static_cast<signed char>(sharps)), static_cast<unsigned char>(minor ? 1 : 0)}};
}
Ev Pedal(long tick, bool down) { return {tick, {0xB0, 64, static_cast<unsigned char>(down ? 127 : 0)}}; }

struct Chart : ::testing::Test {
  test::TempDir dir;
  ProcessResult Run(const std::string& bytes, std::vector<std::string> args = {}) {
    const std::string path = dir.File("song.mid");
    test::WriteTextFile(path, bytes);
    args.insert(args.begin(), {VELTRANO_BINARY, "--chart", path});
    return test::RunProcess(args);
  }
  // The bar lines of the text chart, without the header lines (key, tempo, time, melody,
  // pickup) and the tempo changes above the lines.
  static std::string Bars(const std::string& out) {
    std::istringstream in(out);
    std::string line, bars;
    while (std::getline(in, line))
      if (line.starts_with("|") || line.starts_with("(")) bars += line + "\n";
    return bars;
  }
};

constexpr int kQ = 480;  // ticks per quarter note
const std::vector<int> kC{60, 64, 67}, kAm{57, 60, 64}, kF{53, 57, 60}, kG{55, 59, 62};

TEST_F(Chart, FilesOfTheWriter) {
  std::vector<Ev> progression;
  Chord(progression, 0, 4 * kQ, kC);
  Chord(progression, 4 * kQ, 8 * kQ, kAm);
  Chord(progression, 8 * kQ, 12 * kQ, kF);
  Chord(progression, 12 * kQ, 16 * kQ, kG);

  std::vector<Ev> pedal = {Pedal(0, true), Pedal(6 * kQ, false)};  // keys up at 2, pedal up in bar 2
  Chord(pedal, 0, 2 * kQ, kC);
  Chord(pedal, 7 * kQ, 8 * kQ, kF);

  std::vector<Ev> rolled;  // 20 ms apart at 120 BPM (480 ticks = 500 ms)
  Chord(rolled, 0, 4 * kQ, {60});
  Chord(rolled, 19, 4 * kQ, {64});
  Chord(rolled, 38, 4 * kQ, {67});

  std::vector<Ev> passing;  // a 40 ms D inside the chord
  Chord(passing, 0, 4 * kQ, kC);
  Chord(passing, kQ, kQ + 38, {62});

  std::vector<Ev> waltz = {Meter(0, 3, 2)};
  Chord(waltz, 0, 3 * kQ, kC);
  Chord(waltz, 3 * kQ, 6 * kQ, kG);

  std::vector<Ev> jig = {Meter(0, 6, 3)};  // 6/8: bars of three quarters
  Chord(jig, 0, 3 * kQ, kAm);
  Chord(jig, 3 * kQ, 4 * kQ + kQ / 2, kF);
  Chord(jig, 4 * kQ + kQ / 2, 6 * kQ, kG);

  std::vector<Ev> drums;
  Chord(drums, 0, 4 * kQ, kC);
  Chord(drums, 0, 4 * kQ, {36, 42}, 9);

  std::vector<Ev> melody;  // channel 2 joins the chord unless the channels are chosen
  Chord(melody, 0, 4 * kQ, kC, 2);
  Chord(melody, 0, 4 * kQ, {74}, 0);

  // Meters as files in use write them: abc2midi's at tick 1; the same meter again in a
  // second track a little later; a change of meter a few ticks into a bar.
  std::vector<Ev> tickOne = {Meter(1, 3, 2)};
  Chord(tickOne, 0, 3 * kQ, kC);
  Chord(tickOne, 3 * kQ, 6 * kQ, kG);
  std::vector<Ev> conductor = {Meter(0, 3, 2)}, second = {Meter(10, 3, 2)};
  Chord(second, 0, 3 * kQ, kC);
  Chord(second, 3 * kQ, 6 * kQ, kG);
  std::vector<Ev> late = {Meter(0, 4, 2), Meter(4 * kQ + 5, 3, 2)};
  Chord(late, 0, 4 * kQ, kC);
  Chord(late, 4 * kQ, 7 * kQ, kG);
  Chord(late, 7 * kQ, 10 * kQ, kF);
  std::vector<Ev> inBar = {Meter(0, 4, 2), Meter(2 * kQ, 3, 2)};  // past the first beat: ends the bar
  Chord(inBar, 0, 2 * kQ, kC);
  Chord(inBar, 2 * kQ, 5 * kQ, kG);

  // Comping: chord hits on every beat, each an eighth long; a rest of a whole bar.
  std::vector<Ev> hits;
  for (int beat = 0; beat < 4; ++beat) Chord(hits, beat * kQ, beat * kQ + kQ / 2, kAm);
  for (int beat = 4; beat < 8; ++beat) Chord(hits, beat * kQ, beat * kQ + kQ / 2, {52, 56, 59, 62});
  Chord(hits, 12 * kQ, 13 * kQ, kAm);
  // Oom-pah in 3/4: the bass on beat 1, the chord above it on beats 2 and 3; a melody note
  // over the bass.
  std::vector<Ev> oompah = {Meter(0, 3, 2)};
  for (int bar = 0; bar < 2; ++bar) {
    const int root = bar == 0 ? 48 : 43;
    const std::vector<int> upper = bar == 0 ? std::vector<int>{64, 67, 72} : std::vector<int>{62, 65, 71};
    Chord(oompah, bar * 3 * kQ, bar * 3 * kQ + kQ / 2, {root, 76});
    Chord(oompah, bar * 3 * kQ + kQ, bar * 3 * kQ + kQ + kQ / 2, upper);
    Chord(oompah, bar * 3 * kQ + 2 * kQ, bar * 3 * kQ + 2 * kQ + kQ / 2, upper);
  }

  const struct { const char* what; std::string file; std::vector<std::string> args; std::string bars; } rows[] = {
      {"I vi IV V", File(1, kQ, {progression}), {}, "| Cmaj | Am | Fmaj | Gmaj |\n"},
      {"the chord holds between the hits; a bar's rest is N.C.", File(1, kQ, {hits}), {}, "| Am | E7 | N.C. | Am |\n"},
      {"a bass note and the chord above it are one chord", File(1, kQ, {oompah}), {}, "| Cmaj | G7 |\n"},
      {"a meter at tick 1 opens no bar", File(1, kQ, {tickOne}), {}, "| Cmaj | Gmaj |\n"},
      {"the same meter in a second track", File(1, kQ, {conductor, second}), {}, "| Cmaj | Gmaj |\n"},
      {"a meter in a bar's first beat takes the bar", File(1, kQ, {late}), {}, "| Cmaj | Gmaj | Fmaj |\n"},
      {"a meter later in a bar ends the bar", File(1, kQ, {inBar}), {}, "| Cmaj | Gmaj |\n"},
      {"format 0 gives the same chart", File(0, kQ, {progression}), {}, "| Cmaj | Am | Fmaj | Gmaj |\n"},
      {"the sustain pedal holds the chord across the bar line; a beat's rest before F is no N.C.", File(1, kQ, {pedal}), {},
       "| Cmaj | Cmaj  Fmaj |\n"},
      {"a rolled chord is one chord", File(1, kQ, {rolled}), {}, "| Cmaj |\n"},
      {"a passing tone below the minimum", File(1, kQ, {passing}), {}, "| Cmaj |\n"},
      {"a passing tone kept by a smaller minimum is still no chord change", File(1, kQ, {passing}), {"--min-ms", "30"},
       "| Cmaj |\n"},
      {"3/4 bars", File(1, kQ, {waltz}), {}, "| Cmaj | Gmaj |\n"},
      {"6/8 bars", File(1, kQ, {jig}), {}, "| Am | Fmaj  Gmaj |\n"},
      {"drums are left out", File(1, kQ, {drums}), {}, "| Cmaj |\n"},
      {"drums included", File(1, kQ, {drums}), {"--include-drums"}, "| Cmaj(#11) |\n"},
      {"a melody on another channel joins the chord", File(1, kQ, {melody}), {}, "| Cadd9 |\n"},
      {"only the chosen channels", File(1, kQ, {melody}), {"--channels", "3"}, "| Cmaj |\n"},
  };
  for (const auto& r : rows) {
    const ProcessResult run = Run(r.file, r.args);
    EXPECT_EQ(run.exitCode, 0) << r.what << "\n" << run.err;
    EXPECT_EQ(Bars(run.out), r.bars) << r.what << "\n" << run.out;
  }
}

TEST_F(Chart, PickupsInferredOrGiven) {
  // One beat of melody before the first bar line, then a chord on every downbeat.
  std::vector<Ev> song;
  Chord(song, 0, kQ, {67});
  Chord(song, kQ, 5 * kQ, kC);
  Chord(song, 5 * kQ, 9 * kQ, kG);
  Chord(song, 9 * kQ, 13 * kQ, kF);
  Chord(song, 13 * kQ, 17 * kQ, kC);
  const std::string file = File(1, kQ, {song});
  ProcessResult run = Run(file);
  // The lone G is no chord: the pickup has none (N.C.).
  EXPECT_EQ(run.out, "Key: none\nTempo: 120 BPM\nTime: 4/4\nPickup: 1 beat (inferred)\n| N.C. | Cmaj | Gmaj | Fmaj |\n| Cmaj |\n");
  run = Run(file, {"--json"});
  EXPECT_EQ(nlohmann::json::parse(run.out.substr(0, run.out.find('\n')))["bar"], 0);
  EXPECT_EQ(nlohmann::json::parse(run.out.substr(0, run.out.find('\n')))["beat"], 4.0);
  // --pickup 0 turns it off, --pickup N gives it; a pickup of a whole bar is refused.
  EXPECT_EQ(Bars(Run(file, {"--pickup", "0"}).out), "| Cmaj | Cmaj  Gmaj | Gmaj  Fmaj | Fmaj  Cmaj |\n| Cmaj |\n");
  run = Run(file, {"--pickup", "3"});
  EXPECT_NE(run.out.find("Pickup: 3 beats (from --pickup)\n"), std::string::npos) << run.out;
  run = Run(file, {"--pickup", "4"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("--pickup 4 is not shorter than the first bar (4 beats)"), std::string::npos) << run.err;
  // Music on the bar lines infers none, nor does a short file.
  std::vector<Ev> plain;
  for (int bar = 0; bar < 4; ++bar) {
    Chord(plain, bar * 4 * kQ, bar * 4 * kQ + 2 * kQ, kC);
    Chord(plain, bar * 4 * kQ + 2 * kQ, bar * 4 * kQ + 3 * kQ, kG);
    Chord(plain, bar * 4 * kQ + 3 * kQ, bar * 4 * kQ + 4 * kQ, kF);
  }
  EXPECT_EQ(Run(File(1, kQ, {plain})).out.find("Pickup"), std::string::npos);
}

// Whole songs as files hold them: a tune on one channel, a bass on another, chords on a
// third, in the rhythm a folk accompaniment plays.
TEST_F(Chart, WholeSongs) {
  const std::vector<int> kDm{50, 53, 57}, kE7{52, 56, 59, 62};
  auto rows = [](std::vector<Ev>& t, long from, long bar, const std::vector<std::vector<int>>& chords, bool compound) {
    // Bass (channel 2) on each felt beat, the chord (channel 3) after it: "fzcfzc" in 6/8,
    // on 2 and 4 in 4/4.
    const long beat = compound ? 3 * kQ / 2 : kQ, hit = compound ? kQ : kQ;
    for (size_t b = 0; b < chords.size(); ++b) {
      const long start = from + static_cast<long>(b) * bar;
      for (long at = start; at < start + bar; at += compound ? beat : 2 * beat) {
        Chord(t, at, at + kQ / 2, {chords[b][0] - 12}, 1);
        Chord(t, at + hit, at + hit + kQ / 2, chords[b], 2);
      }
    }
  };
  // A tune of eighths over C: passing and neighbour notes (D, F, A) between the chord's own.
  std::vector<Ev> passing;
  const int tune[] = {72, 74, 76, 77, 79, 81, 79, 77, 76, 74, 72, 74, 76, 74, 72, 71};
  for (int i = 0; i < 16; ++i) Chord(passing, i * kQ / 2, (i + 1) * kQ / 2, {tune[i]}, 0);
  Chord(passing, 0, 8 * kQ, kC, 2);
  Chord(passing, 0, 8 * kQ, {48}, 1);
  ProcessResult run = Run(File(1, kQ, {passing}));
  EXPECT_EQ(run.out, "Key: none\nTempo: 120 BPM\nTime: 4/4\nMelody: channel 1 (its notes are read as the tune, not as chords)\n"
                     "| Cmaj | Cmaj |\n");
  const ProcessResult asChords = Run(File(1, kQ, {passing}), {"--melody", "none"});
  EXPECT_EQ(asChords.out.find("Melody:"), std::string::npos);
  EXPECT_NE(Bars(asChords.out), "| Cmaj | Cmaj |\n") << asChords.out;  // every tune note joins the chord
  EXPECT_NE(Run(File(1, kQ, {passing}), {"--melody", "2"}).out.find("Melody: channel 2 ("), std::string::npos);
  EXPECT_EQ(Run(File(1, kQ, {passing}), {"--melody", "0"}).exitCode, 2);

  // A jig with a pickup of one eighth: the tune alone, then bass and chords from the bar line.
  std::vector<Ev> jig = {Meter(0, 6, 3)};
  Chord(jig, 0, kQ / 2, {76}, 0);
  for (int i = 0; i < 24; ++i) Chord(jig, kQ / 2 + i * kQ, kQ / 2 + i * kQ + kQ / 2, {69 + (i % 3) * 2}, 0);
  rows(jig, kQ / 2, 3 * kQ, {kAm, kDm, kE7, kAm, kDm, kE7, kAm, kAm}, true);
  run = Run(File(1, kQ, {jig}));
  EXPECT_NE(run.out.find("Time: 6/8\nMelody: channel 1 (its notes are read as the tune, not as chords)\nPickup: 1 eighth (inferred)\n"),
            std::string::npos) << run.out;
  EXPECT_EQ(Bars(run.out), "| N.C. | Am | Dm | E7 |\n| Am | Dm | E7 | Am |\n| Am |\n");
  // The chord channel alone: its hits come after the beat, the bar lines from the whole file.
  EXPECT_EQ(Bars(Run(File(1, kQ, {jig}), {"--channels", "3"}).out), "| N.C. | Am | Dm | E7 |\n| Am | Dm | E7 | Am |\n| Am |\n");

  // A reel that starts on the bar line, its chords on 2 and 4: no pickup.
  std::vector<Ev> reel;
  for (int i = 0; i < 32; ++i) Chord(reel, i * kQ / 2, (i + 1) * kQ / 2, {72 + (i % 4)}, 0);
  rows(reel, 0, 4 * kQ, {kC, kF, kG, kC}, false);
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--channels", "3"}, {"--channels", "2,3"}}) {
    run = Run(File(1, kQ, {reel}), args);
    EXPECT_EQ(run.out.find("Pickup"), std::string::npos) << run.out;
    EXPECT_EQ(Bars(run.out), "| Cmaj | Fmaj | Gmaj | Cmaj |\n") << run.out;
  }

  // A conductor track in 4/4 and the music in 6/8 at the same tick: 6/8.
  std::vector<Ev> conductor = {Meter(0, 4, 2), Tempo(0, 500000)}, music = {Meter(0, 6, 3)};
  Chord(music, 0, 3 * kQ, kAm);
  Chord(music, 3 * kQ, 6 * kQ, kE7);
  run = Run(File(1, kQ, {conductor, music}));
  EXPECT_NE(run.out.find("Time: 6/8\n| Am | E7 |\n"), std::string::npos) << run.out;

  // A walking bass under one chord a bar: the chord with the bar's first bass note.
  std::vector<Ev> walking;
  const int walk[] = {36, 38, 40, 43, 41, 43, 45, 36};
  for (int i = 0; i < 8; ++i) Chord(walking, i * kQ, (i + 1) * kQ, {walk[i]});
  Chord(walking, 0, 4 * kQ, {52, 55, 60});
  Chord(walking, 4 * kQ, 8 * kQ, {53, 57, 60});
  EXPECT_EQ(Bars(Run(File(1, kQ, {walking})).out), "| Cmaj | Fmaj |\n");

  // The tempo when the music begins in the header (a second track sets it at tick 0), each
  // change after that over the line where it comes.
  std::vector<Ev> tempos = {Tempo(0, 500000), Tempo(8 * kQ, 600000), Tempo(20 * kQ + kQ, 500000)}, fast = {Tempo(0, 333333)};
  for (int bar = 0; bar < 6; ++bar) Chord(tempos, bar * 4 * kQ, (bar + 1) * 4 * kQ, bar % 2 ? kG : kC);
  run = Run(File(1, kQ, {tempos, fast}));
  EXPECT_EQ(run.out, "Key: none\nTempo: 180 BPM\nTime: 4/4\nTempo: 100 BPM from bar 3\n| Cmaj | Gmaj | Cmaj | Gmaj |\n"
                     "Tempo: 120 BPM from bar 6, beat 2\n| Cmaj | Gmaj |\n");

  // JSON keeps every set: the passing note a smaller minimum keeps is there, flagged as no
  // chord change, and the chord before it lasts through it.
  std::vector<Ev> brief;
  Chord(brief, 0, 4 * kQ, kC);
  Chord(brief, kQ, kQ + 38, {62});
  run = Run(File(1, kQ, {brief}), {"--json", "--min-ms", "30"});
  std::istringstream lines(run.out);
  std::string line;
  std::vector<nlohmann::json> sets;
  while (std::getline(lines, line)) sets.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(sets.size(), 3u) << run.out;
  EXPECT_EQ(sets[0]["change"], true);
  EXPECT_EQ(sets[0]["end"], 2.0);
  EXPECT_EQ(sets[1]["change"], false);
  EXPECT_EQ(sets[1]["chord"]["symbol"], "Cadd9");
  EXPECT_EQ(sets[2]["change"], false);
}

TEST_F(Chart, NumeralsAndFigures) {
  // I, V6 (B in the bass), vi7, V42 (F in the bass) in C, from the key signature.
  std::vector<Ev> song = {KeySig(0, 0, false)};
  Chord(song, 0, 4 * kQ, kC);
  Chord(song, 4 * kQ, 8 * kQ, {59, 62, 67});
  Chord(song, 8 * kQ, 12 * kQ, {57, 60, 64, 67});
  Chord(song, 12 * kQ, 16 * kQ, {53, 55, 59, 62});
  const std::string file = File(1, kQ, {song});
  EXPECT_EQ(Bars(Run(file, {"--numerals"}).out), "| Cmaj (I) | Gmaj/B (V) | Am7 (vi7) | G7/F (V7) |\n");
  EXPECT_EQ(Bars(Run(file, {"--numerals", "--figures"}).out), "| Cmaj (I) | Gmaj/B (V6) | Am7 (vi7) | G7/F (V42) |\n");
  EXPECT_EQ(Bars(Run(file).out), "| Cmaj | Gmaj/B | Am7 | G7/F |\n");
  // In the player's style and names.
  EXPECT_EQ(Bars(Run(file, {"--style", "leadsheet", "--note-names", "solfege"}).out), "| Do | Sol/Si | Lam7 | Sol7/Fa |\n");
  EXPECT_EQ(Bars(Run(file, {"--style", "jazz"}).out), "| C | G/B | A\u22127 | G7/F |\n");
  EXPECT_EQ(Run(file, {"--style", "bebop"}).exitCode, 2);
  // For an E-flat instrument, written in A major: the header says so.
  const ProcessResult alto = Run(file, {"--transpose", "Eb"});
  EXPECT_EQ(Bars(alto.out), "| Amaj | Emaj/G# | F#m7 | E7/D |\n");
  EXPECT_NE(alto.out.find("Key: C major (from the file's key signature); written for E\u266d instrument: A major\n"), std::string::npos) << alto.out;
  // JSON carries the numeral, with figures when asked.
  const ProcessResult run = Run(file, {"--json", "--figures"});
  EXPECT_NE(run.out.find("\"roman\":\"V42\""), std::string::npos) << run.out;
}

TEST_F(Chart, MidiAndMusicXmlFiles) {
  // A one-beat pickup, then C, G7/F and Am in 3/4 in G major (key signature), at 100 BPM.
  std::vector<Ev> song = {KeySig(0, 1, false), Tempo(0, 600000), Meter(0, 3, 2)};
  Chord(song, 0, kQ, {67});
  Chord(song, kQ, 4 * kQ, {60, 64, 67});
  Chord(song, 4 * kQ, 7 * kQ, {53, 55, 59, 62});
  Chord(song, 7 * kQ, 10 * kQ, {57, 60, 64});
  Chord(song, 10 * kQ, 13 * kQ, {55, 59, 62});
  const std::string source = dir.File("song.mid"), mid = dir.File("out.mid"), xml = dir.File("out.musicxml");
  ProcessResult run = Run(File(1, kQ, {song}), {"--midi-out", mid, "--musicxml", xml});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string chart = Bars(run.out);
  EXPECT_EQ(chart, "| N.C. | Cmaj | G7/F | Am |\n| Gmaj |\n");

  // The chart's MIDI file charts the same; an independent reader sees the tempo, the meter,
  // the key and one block chord per chord.
  run = test::RunProcess({VELTRANO_BINARY, "--chart", mid});
  EXPECT_EQ(Bars(run.out), chart);
  run = test::RunProcess({"/usr/bin/python3", "-c",
                          "import mido, sys\n"
                          "f = mido.MidiFile(sys.argv[1])\n"
                          "print(f.type, f.ticks_per_beat, len(f.tracks))\n"
                          "t = 0\n"
                          "for m in f.tracks[0]:\n"
                          "  t += m.time\n"
                          "  if m.type == 'set_tempo': print('tempo', t, m.tempo)\n"
                          "  if m.type == 'time_signature': print('meter', t, m.numerator, m.denominator)\n"
                          "  if m.type == 'key_signature': print('key', t, m.key)\n"
                          "  if m.type == 'note_on' and m.velocity: print('on', t, m.note)\n",
                          mid});
  ASSERT_EQ(run.exitCode, 0) << "python3-mido: " << run.err;
  EXPECT_EQ(run.out,
            "0 480 1\ntempo 0 600000\nmeter 0 3 4\nkey 0 G\n"
            "on 480 60\non 480 64\non 480 67\non 1920 53\non 1920 55\non 1920 59\non 1920 62\n"
            "on 3360 57\non 3360 60\non 3360 64\non 4800 55\non 4800 59\non 4800 62\n");

  // The lead sheet: a pickup measure 0, one measure a bar, the key and meter, a harmony at
  // each chord's beat with its root, kind and bass, over rests (a dotted half in 3/4).
  run = test::RunProcess({"/usr/bin/python3", "-c",
                          "import sys, xml.etree.ElementTree as E\n"
                          "r = E.parse(sys.argv[1]).getroot()\n"
                          "print(r.tag, r.get('version'), r.find('part-list/score-part/part-name').text)\n"
                          "a = r.find('part/measure/attributes')\n"
                          "print(a.find('divisions').text, a.find('key/fifths').text, a.find('time/beats').text)\n"
                          "for m in r.iter('measure'):\n"
                          "  hs = ['%s%s:%s%s@%s' % (h.find('root/root-step').text, h.findtext('root/root-alter', ''),\n"
                          "        h.find('kind').text, '/' + h.findtext('bass/bass-step') if h.find('bass') is not None else '',\n"
                          "        h.findtext('offset', '0')) for h in m.findall('harmony')]\n"
                          "  print(m.get('number'), m.get('implicit'), m.find('note/duration').text, ' '.join(hs))\n",
                          xml});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "score-partwise 4.0 Chords\n24 1 3\n0 yes 24 \n1 None 72 C:major@0\n2 None 72 G:dominant/F@0\n"
            "3 None 72 A:minor@0\n4 None 72 G:major@0\n");

  // A path that cannot be written: exit 2, one line, nothing printed, no partial file;
  // the file already there is left as it was.
  test::WriteTextFile(mid, "before");
  run = Run(File(1, kQ, {song}), {"--midi-out", dir.File("no such folder/out.mid")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("--midi-out "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("the file cannot be written"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  run = Run(File(1, kQ, {song}), {"--musicxml", dir.path});  // a folder
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("--musicxml "), std::string::npos) << run.err;
  const std::string parent = dir.path.substr(0, dir.path.find_last_of('/'));
  const std::string leftover = dir.path.substr(dir.path.find_last_of('/') + 1) + ".tmp-";
  for (const auto& entry : std::filesystem::directory_iterator(parent))
    EXPECT_NE(entry.path().filename().string().rfind(leftover, 0), 0u) << entry.path();
  std::string bytes, error;
  ASSERT_TRUE(platform::ReadWholeFile(mid, 1000, bytes, error));
  EXPECT_EQ(bytes, "before");
  EXPECT_EQ(Run(File(1, kQ, {song}), {"--midi-out"}).exitCode, 2);

  // A FIFO, a link to one, and a character device are not files to replace: exit 2, one
  // line, and they stay what they were (a FIFO of the test's own stands in for a device
  // node, which a faulty run as root would have replaced).
  const std::string fifo = dir.File("pipe"), link = dir.File("link");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
  for (const std::string option : {"--midi-out", "--musicxml"}) {
    for (const std::string& target : {fifo, link}) {
      run = Run(File(1, kQ, {song}), {option, target});
      EXPECT_EQ(run.exitCode, 2) << option << " " << target;
      EXPECT_EQ(run.out, "");
      EXPECT_NE(run.err.find("it is not a regular file"), std::string::npos) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      struct stat info {};
      ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
      EXPECT_TRUE(S_ISFIFO(info.st_mode));
      ASSERT_EQ(lstat(link.c_str(), &info), 0);
      EXPECT_TRUE(S_ISLNK(info.st_mode));
    }
  }
  // The picture modes refuse them too.
  run = test::RunProcess({VELTRANO_BINARY, "--screenshot", fifo, "--notes", "60,64,67"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("it is not a regular file"), std::string::npos) << run.err;
  struct stat info {};
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(Chart, HeaderKeysTempoAndJson) {
  std::vector<Ev> song = {KeySig(0, -3, false), Tempo(0, 500000), Meter(0, 4, 2), Tempo(4 * kQ, 1000000)};
  Chord(song, 0, 4 * kQ, {63, 67, 70});  // E flat major
  Chord(song, 4 * kQ, 8 * kQ, {60, 63, 67, 70});
  const std::string file = File(1, kQ, {song});

  ProcessResult run = Run(file);
  EXPECT_EQ(run.out, "Key: E\u266d major (from the file's key signature)\nTempo: 120 BPM\nTime: 4/4\nTempo: 60 BPM from bar 2\n| Ebmaj | Cm7 |\n");
  run = Run(file, {"--key", "Cm"});
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Key: C minor (from --key)");
  run = Run(File(1, kQ, {{Tempo(0, 400000)}, {}}));
  EXPECT_EQ(run.out, "Key: none\nTempo: 150 BPM\nTime: 4/4\n");  // no notes: no bars

  // JSON: seconds follow the tempo change (bar 2 at 60 BPM lasts 4 s).
  run = Run(file, {"--json"});
  std::istringstream lines(run.out);
  std::string line;
  std::vector<nlohmann::json> chords;
  while (std::getline(lines, line)) chords.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(chords.size(), 2u) << run.out;
  EXPECT_EQ(chords[0]["start"], 0.0);
  EXPECT_EQ(chords[0]["end"], 2.0);
  EXPECT_EQ(chords[1]["start"], 2.0);
  EXPECT_EQ(chords[1]["end"], 6.0);
  EXPECT_EQ(chords[1]["bar"], 2);
  EXPECT_EQ(chords[1]["beat"], 1.0);
  EXPECT_EQ(chords[1]["notes"], nlohmann::json({60, 63, 67, 70}));
  EXPECT_EQ(chords[0]["chord"]["display"], "Ebmaj");
  EXPECT_EQ(chords[1]["chord"]["symbol"], "Cm7");
  const std::vector<std::string> order = {"start", "end", "bar", "beat", "notes", "chord", "change"};
  std::vector<std::string> keys;
  for (auto it = chords[0].begin(); it != chords[0].end(); ++it) keys.push_back(it.key());
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(keys, sorted);
  EXPECT_EQ(run.out.find("\"start\""), 1u);  // members in the documented order
  EXPECT_LT(run.out.find("\"beat\""), run.out.find("\"notes\""));

  // A chord on the and of beat 2, and silence long enough to be N.C.
  std::vector<Ev> offbeat;
  Chord(offbeat, kQ + kQ / 2, 3 * kQ, kC);
  run = Run(File(1, kQ, {offbeat}), {"--json"});
  std::istringstream off(run.out);
  std::vector<nlohmann::json> parts;
  while (std::getline(off, line)) parts.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(parts.size(), 2u) << run.out;
  EXPECT_TRUE(parts[0]["chord"].is_null());
  EXPECT_EQ(parts[1]["beat"], 2.5);
}

TEST_F(Chart, SmpteDivision) {
  // 25 frames per second, 40 ticks per frame: 1000 ticks a second.
  std::vector<Ev> song;
  Chord(song, 0, 1000, kC);
  Chord(song, 1000, 2500, kAm);
  const ProcessResult run = Run(File(1, 0xE728, {song}), {"--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json second = nlohmann::json::parse(run.out.substr(run.out.find('\n') + 1));
  EXPECT_EQ(second["start"], 1.0);
  EXPECT_EQ(second["end"], 2.5);
}

TEST_F(Chart, BadFilesAndOptions) {
  std::string good = File(1, kQ, {{}});
  std::string chunkPastEnd = good;
  chunkPastEnd[21] = '\x7F';  // the track's length
  const std::string longNumber = "MThd" + Big(6, 4) + Big(0, 2) + Big(1, 2) + Big(kQ, 2) + "MTrk" + Big(6, 4) +
                                 std::string("\x81\x82\x83\x84\x05\x90", 6);
  const std::string running = "MThd" + Big(6, 4) + Big(0, 2) + Big(1, 2) + Big(kQ, 2) + "MTrk" + Big(4, 4) +
                              std::string("\x00\x3C\x40\x00", 4);
  const std::string metaPastEnd = "MThd" + Big(6, 4) + Big(0, 2) + Big(1, 2) + Big(kQ, 2) + "MTrk" + Big(5, 4) +
                                  std::string("\x00\xFF\x01\x7F\x41", 5);
  const std::string division0 = "MThd" + Big(6, 4) + Big(0, 2) + Big(1, 2) + Big(0, 2) + good.substr(14);
  const std::string format2 = "MThd" + Big(6, 4) + Big(2, 2) + Big(1, 2) + Big(kQ, 2) + good.substr(14);
  const struct { const char* what; std::string bytes; std::vector<std::string> args; std::string message; } rows[] = {
      {"no header", "RIFF....", {}, "no MIDI file header (MThd) at byte 0"},
      {"empty", "", {}, "no MIDI file header (MThd) at byte 0"},
      {"a chunk past the end", chunkPastEnd, {}, "chunk length 127 past the end of the file at byte 18"},
      {"a number of five bytes", longNumber, {}, "variable-length number longer than 4 bytes at byte 22"},
      {"running status first", running, {}, "running status with no status before it at byte 23"},
      {"a meta event past the end", metaPastEnd, {}, "meta event length 127 past the end of its track at byte 23"},
      {"division 0", division0, {}, "division 0 at byte 12"},
      {"format 2", format2, {}, "format 2 (independent sequences) is not supported at byte 8"},
      {"unknown key", good, {"--key", "H"}, "unknown key \"H\"; valid keys: "},
      {"bad channel", good, {"--channels", "3,17"}, "bad channel \"17\""},
      {"empty channel", good, {"--channels", "3,,4"}, "bad channel \"\""},
      {"bad minimum", good, {"--min-ms", "-5"}, "--min-ms needs a whole number"},
      {"bad pickup", good, {"--pickup", "1.5"}, "--pickup needs a whole number of beats"},
      {"minimum without a value", good, {"--min-ms"}, "--min-ms needs a whole number"},
      {"a tempo for a MIDI file", good, {"--tempo", "100"}, "--tempo and --first-beat are for recordings"},
  };
  for (const auto& r : rows) {
    const ProcessResult run = Run(r.bytes, r.args);
    EXPECT_EQ(run.exitCode, 2) << r.what;
    EXPECT_EQ(run.out, "") << r.what;
    EXPECT_NE(run.err.find(r.message), std::string::npos) << r.what << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << r.what << ": " << run.err;
  }
  // Files in use: running status after a meta or system exclusive event, and bytes after
  // the last chunk, read past with one warning.
  const std::string body("\x00\x90\x3C\x64"           // C on
                         "\x00\xFF\x01\x01\x41"       // a text event
                         "\x00\x40\x64"               // E on, running status
                         "\x00\xF0\x01\xF7"           // system exclusive
                         "\x00\x43\x64"               // G on, running status
                         "\x83\x60\x3C\x00\x00\x40\x00\x00\x43\x00"  // all off a beat later
                         "\x00\xFF\x2F\x00",
                         33);
  const std::string lenient = "MThd" + Big(6, 4) + Big(0, 2) + Big(1, 2) + Big(kQ, 2) + "MTrk" + Big(body.size(), 4) + body;
  ProcessResult warned = Run(lenient + std::string("\x00\x00\x01", 3));
  EXPECT_EQ(warned.exitCode, 0) << warned.err;
  EXPECT_EQ(Bars(warned.out), "| Cmaj |\n");
  EXPECT_NE(warned.err.find("warning: 3 bytes after the last chunk at byte 55 ignored"), std::string::npos) << warned.err;
  EXPECT_EQ(std::count(warned.err.begin(), warned.err.end(), '\n'), 1) << warned.err;
  // Ticks far out (a delta of 2^28 - 1 many times over) give a chart, and no overflow.
  std::vector<Ev> far;
  for (long i = 0; i < 64; ++i) Chord(far, i * 0x0FFFFFFF, i * 0x0FFFFFFF + kQ, kC);
  warned = Run(File(1, kQ, {far}), {"--json"});
  EXPECT_EQ(warned.exitCode, 0) << warned.err;

  // A file of more chord changes than a chart lists is refused, in one line: C and G major
  // in turn, a tick each (running status).
  std::string dense = std::string("\x00\x90\x3C\x40", 4);
  for (int i = 0; i < 250001; ++i)
    dense += std::string("\x00\x40\x40\x00\x43\x40\x01\x3C\x00\x00\x40\x00\x00\x43\x00\x00\x37\x40\x00\x3B\x40\x00\x3E\x40"
                         "\x01\x37\x00\x00\x3B\x00\x00\x3E\x00\x00\x3C\x40",
                         36);
  dense += std::string("\x00\xFF\x2F\x00", 4);
  const std::string many = "MThd" + Big(6, 4) + Big(0, 2) + Big(1, 2) + Big(kQ, 2) + "MTrk" + Big(dense.size(), 4) + dense;
  warned = Run(many, {"--min-ms", "0"});
  EXPECT_EQ(warned.exitCode, 2);
  EXPECT_NE(warned.err.find("more than 500000 chord changes, more than a chart lists"), std::string::npos) << warned.err;
  EXPECT_EQ(std::count(warned.err.begin(), warned.err.end(), '\n'), 1) << warned.err;

  // Missing files, folders and files over 64 MiB (refused before reading: sparse here).
  ProcessResult run = test::RunProcess({VELTRANO_BINARY, "--chart", dir.File("none.mid")});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("none.mid: No such file or directory"), std::string::npos) << run.err;
  run = test::RunProcess({VELTRANO_BINARY, "--chart", dir.path});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("it is a folder"), std::string::npos) << run.err;
  const std::string huge = dir.File("huge.mid");
  test::WriteTextFile(huge, good);
  ASSERT_EQ(test::RunProcess({"truncate", "-s", "65M", huge}).exitCode, 0);
  run = test::RunProcess({VELTRANO_BINARY, "--chart", huge});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("68157440 bytes, larger than the limit of 64 MiB"), std::string::npos) << run.err;
}

// Tunes in ABC notation with chord symbols, made into MIDI by abc2midi, which plays the
// chords on a channel of their own (3): charting it gives back the chords bar by bar, as
// Veltrano names the notes abc2midi plays (root-position triads and sevenths).
TEST_F(Chart, DetectedKeyFollowsAModulation) {
  // Sixteen bars in C, then sixteen in G (its F sharp in D7), under a key signature of E
  // flat that --key detect does not read.
  std::vector<Ev> song = {KeySig(0, -3, false), Tempo(0, 500000)};
  const std::vector<std::vector<int>> inC = {{48, 64, 67, 72}, {41, 65, 69, 72}, {43, 59, 62, 65}, {48, 64, 67, 72}};
  long tick = 0;
  for (int round = 0; round < 4; ++round)
    for (const auto& notes : inC) Chord(song, tick, tick + 4 * kQ, notes), tick += 4 * kQ;
  for (int round = 0; round < 4; ++round)
    for (auto notes : inC) {
      for (int& n : notes) n += 7;
      Chord(song, tick, tick + 4 * kQ, notes);
      tick += 4 * kQ;
    }
  const std::string file = File(1, kQ, {song});
  ProcessResult run = Run(file, {"--key", "detect"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Key: none yet (detected)") << run.out;
  const size_t inCAt = run.out.find("\nKey: C major (detected)\n"), inGAt = run.out.find("\nKey: G major (detected)\n");
  ASSERT_NE(inCAt, std::string::npos) << run.out;
  ASSERT_NE(inGAt, std::string::npos) << run.out;
  EXPECT_LT(inCAt, inGAt);
  EXPECT_EQ(run.out.find("E\u266d"), std::string::npos);
  EXPECT_NE(run.out.find("D7"), std::string::npos);
  // JSON: every chord with the key it was spelled in, the first ones with none yet.
  run = Run(file, {"--key", "detect", "--json"});
  std::istringstream lines(run.out);
  std::string line;
  std::vector<nlohmann::json> chords;
  while (std::getline(lines, line)) chords.push_back(nlohmann::json::parse(line));
  ASSERT_GE(chords.size(), 20u);
  EXPECT_TRUE(chords.front()["key"].is_null());
  EXPECT_EQ(chords.back()["key"], "G");
  EXPECT_EQ(chords.back()["chord"]["roman"], "I");  // spelled in G
  for (const auto& chord : chords) EXPECT_TRUE(chord.contains("key"));
}

TEST_F(Chart, TunesFromAbc2midi) {
  const struct { const char* name; const char* abc; std::string out; } tunes[] = {
      {"reel in C", "M:4/4\nL:1/4\nQ:1/4=120\nK:C\n%%MIDI gchord cccc\n\"C\"c d e f|\"Am\"a g f e|\"F\"f e d c|\"G7\"d e f g|\"C\"c4|]\n",
       "Key: C major (from the file's key signature)\nTempo: 120 BPM\nTime: 4/4\n| Cmaj | Am | Fmaj | G7 |\n| Cmaj |\n"},
      {"waltz in G", "M:3/4\nL:1/4\nQ:1/4=150\nK:G\n%%MIDI gchord ccc\n\"G\"B2 d|\"Em\"e2 g|\"C\"c2 e|\"D7\"d2 c|\"G\"B3|]\n",
       "Key: G major (from the file's key signature)\nTempo: 150 BPM\nTime: 3/4\n| Gmaj | Em | Cmaj | D7 |\n| Gmaj |\n"},
      {"jig in D minor", "M:6/8\nL:1/8\nQ:3/8=100\nK:Dm\n%%MIDI gchord c2c\n\"Dm\"DEF A2G|\"Gm\"G2A B2d|\"A7\"A2G E2C|\"Dm\"D3 D3|]\n",
       "Key: D minor (from the file's key signature)\nTempo: 150 BPM\nTime: 6/8\n| Dm | Gm | A7 | Dm |\n"},
      {"ballad in E flat", "M:4/4\nL:1/4\nQ:1/4=90\nK:Eb\n%%MIDI gchord cccc\n\"Ebmaj7\"G B c d|\"Cm7\"c2 G2|\"Fm7\"F2 \"Bb7\"D2|\"Ebmaj7\"E4|]\n",
       "Key: E\u266d major (from the file's key signature)\nTempo: 90 BPM\nTime: 4/4\n| Ebmaj7 | Cm7 | Fm7  Bb7 | Ebmaj7 |\n"},
  };
  for (const auto& tune : tunes) {
    const std::string abc = dir.File("tune.abc"), mid = dir.File("tune.mid");
    test::WriteTextFile(abc, std::string("X:1\nT:") + tune.name + "\n" + tune.abc);
    const ProcessResult made = test::RunProcess({"abc2midi", abc, "-o", mid});
    ASSERT_TRUE(test::FileExists(mid)) << "abc2midi (Debian package abcmidi): " << made.out << made.err;
    const ProcessResult run = test::RunProcess({VELTRANO_BINARY, "--chart", mid, "--channels", "3"});
    EXPECT_EQ(run.exitCode, 0) << tune.name << run.err;
    EXPECT_EQ(run.out, tune.out) << tune.name;
  }
}

// Charts of recordings: block chords rendered to sound (tests/e2e/chord_wav.py), read as
// WAV, FLAC and Ogg Vorbis; the chords named at their seconds, the beats found or given,
// and what is wrong with a file said in one line.
struct AudioChart : ::testing::Test {
  test::TempDir dir;
  std::string Wav(const std::string& name, const std::vector<std::string>& chords, double silence = 0) {
    std::vector<std::string> args = {"python3", VELTRANO_SOURCE_DIR "/tests/e2e/chord_wav.py", dir.File(name)};
    if (silence > 0) args.insert(args.end(), {"--silence", std::to_string(silence)});
    args.insert(args.end(), chords.begin(), chords.end());
    EXPECT_EQ(test::RunProcess(args).exitCode, 0);
    return dir.File(name);
  }
  static std::vector<nlohmann::json> Lines(const std::string& out) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }
};

// C, Am, F, G7 twice, a second each.
const std::vector<std::string> kCycle = {"48,60,64,67", "45,57,60,64", "41,57,60,65", "43,59,62,65,67",
                                         "48,60,64,67", "45,57,60,64", "41,57,60,65", "43,59,62,65,67"};

TEST_F(AudioChart, ChordsOfARecordingAtTheirSecondsInEveryFormat) {
  const std::string wav = Wav("song.wav", kCycle, 0.5);
  ASSERT_EQ(test::RunProcess({"sox", wav, dir.File("song.flac")}).exitCode, 0);
  ASSERT_EQ(test::RunProcess({"sox", wav, dir.File("song.ogg")}).exitCode, 0);
  const std::vector<std::string> names = {"Cmaj", "Am", "Fmaj", "G7", "Cmaj", "Am", "Fmaj", "G7"};
  for (const std::string& file : {wav, dir.File("song.flac"), dir.File("song.ogg")}) {
    const ProcessResult run = test::RunProcess({VELTRANO_BINARY, "--chart", file, "--json"});
    ASSERT_EQ(run.exitCode, 0) << file << run.err;
    std::vector<std::string> got;
    for (const nlohmann::json& line : Lines(run.out)) {
      if (line["chord"].is_null() || !line["change"].get<bool>()) continue;
      got.push_back(line["chord"]["display"]);
      // Each chord where it sounds: a second from 0.5 s on, its start within a tenth (the
      // first, as in a MIDI file's chart, from the start of the music).
      const double start = line["start"], end = line["end"];
      const double expected = got.size() == 1 ? 0.0 : 0.5 + static_cast<double>(got.size() - 1);
      EXPECT_NEAR(start, expected, 0.12) << file << " " << got.back();
      EXPECT_GT(end, start);
    }
    EXPECT_EQ(got, names) << file << "\n" << run.out.substr(0, 600);
  }
  // The other forms: text with the tempo found, MusicXML and a MIDI file of the chart.
  const ProcessResult text = test::RunProcess({VELTRANO_BINARY, "--chart", wav, "--musicxml", dir.File("song.musicxml"),
                                               "--midi-out", dir.File("out.mid"), "--key", "detect"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("Tempo: "), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Am"), std::string::npos) << text.out;
  EXPECT_NE(test::ReadFile(dir.File("song.musicxml")).find(">minor</kind>"), std::string::npos);
  EXPECT_EQ(test::ReadFile(dir.File("out.mid")).substr(0, 4), "MThd");
}

TEST_F(AudioChart, TheBeatsGivenPlaceTheBars) {
  const std::string wav = Wav("song.wav", kCycle, 0.5);
  // 120 BPM from 0.5 s: two chords a bar of four beats.
  const ProcessResult run = test::RunProcess({VELTRANO_BINARY, "--chart", wav, "--tempo", "120", "--first-beat", "0.5"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Tempo: 120 BPM"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Pickup: 1 beat (from --first-beat)\n"), std::string::npos) << run.out;  // the half second before 0.5 s
  EXPECT_NE(run.out.find("| Cmaj  Am | Fmaj  G7 | Cmaj  Am |"), std::string::npos) << run.out;
  const ProcessResult json = test::RunProcess({VELTRANO_BINARY, "--chart", wav, "--tempo", "120", "--first-beat", "0.5", "--json"});
  std::vector<int> bars;
  for (const nlohmann::json& line : Lines(json.out))
    if (!line["chord"].is_null() && line["chord"]["display"] == "Fmaj") {
      bars.push_back(line["bar"]);
      EXPECT_EQ(line["beat"], 1.0);
    }
  EXPECT_EQ(bars, (std::vector<int>{2, 4}));
}

TEST_F(AudioChart, BadRecordingsAndOptions) {
  const std::string wav = Wav("song.wav", {"48,60,64,67"});
  std::string wave = test::ReadFile(wav);
  std::string badFormat = wave;
  badFormat[20] = '\x55';  // format 0x55 (MP3 in a WAV)
  const std::string header = wave.substr(0, 12);
  const struct { const char* what; std::string bytes; std::vector<std::string> args; std::string message; } rows[] = {
      {"neither kind", "hello, world", {}, "no MIDI file header (MThd) at byte 0, and not a sound file this program reads"},
      {"a header alone", header, {}, "song.wav: "},
      {"another sample format", badFormat, {}, "song.wav: "},
      {"a first beat without a tempo", wave, {"--first-beat", "1"}, "--first-beat needs --tempo"},
      {"a tempo out of range", wave, {"--tempo", "1000"}, "--tempo needs beats per minute, 20 to 400"},
      {"a tempo that is no number", wave, {"--tempo", "1e2"}, "--tempo needs beats per minute"},
  };
  for (const auto& r : rows) {
    test::WriteTextFile(dir.File("song.wav"), r.bytes);
    std::vector<std::string> args = {VELTRANO_BINARY, "--chart", dir.File("song.wav")};
    args.insert(args.end(), r.args.begin(), r.args.end());
    const ProcessResult run = test::RunProcess(args);
    EXPECT_EQ(run.exitCode, 2) << r.what << ": " << run.out;
    EXPECT_EQ(run.out, "") << r.what;
    EXPECT_NE(run.err.find(r.message), std::string::npos) << r.what << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << r.what << ": " << run.err;
  }
}

}  // namespace
}  // namespace veltrano
