/*
 * Checks that the engine's built-in self-test passes on its default expectations and fails once
 * they are altered. RunWith sends both output streams to temporary files and returns their text
 * with the verdict. The failure test alters copies, so the defaults stay intact, and makes one
 * change at a time to tie the failure to it.
 */
#include "engine/self_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace veltrano {
namespace {

std::string ReadAll(std::FILE* file) {
  // The self-test leaves the position at the end of what it wrote, and a stream needs
  // repositioning between writing and reading.
  std::rewind(file);
  std::string text;
  char buffer[256];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  return text;
}

struct SuiteRun {
  bool passed;
  std::string out;
  std::string err;
};

SuiteRun RunWith(const SelfTestExpectations& expectations) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const bool passed = RunSelfTestWith(expectations, out, err);
  // Both texts are read before the files are closed, because closing a tmpfile deletes it.
  SuiteRun run{passed, ReadAll(out), ReadAll(err)};
  std::fclose(out);
  std::fclose(err);
  return run;
}

TEST(SelfTest, PassesWithOneLine) {
  const SuiteRun run = RunWith(DefaultSelfTestExpectations());
  EXPECT_TRUE(run.passed);
  EXPECT_EQ(run.out, "Chord engine self-test passed\n");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(RunKeySpellingSelfTest());
  EXPECT_TRUE(RunMidiPlaybackSelfTest());
}

// Each group must be able to fail: one wrong expectation per group turns the verdict.
TEST(SelfTest, AWrongRowInEachGroupFails) {
  const SelfTestExpectations& base = DefaultSelfTestExpectations();

  std::vector<ChordNamingCase> naming(base.chordNaming.begin(), base.chordNaming.end());
  naming[1].inversion = "2nd inversion";
  SelfTestExpectations a = base;
  a.chordNaming = naming;
  EXPECT_EQ(RunWith(a).out, "Chord engine self-test failed\n");
  // A fresh copy puts row 1 right again, so the next failure can come from alternateB alone.
  naming = {base.chordNaming.begin(), base.chordNaming.end()};
  naming[13].alternateB = "Abm7/G";
  a.chordNaming = naming;
  EXPECT_FALSE(RunWith(a).passed);

  const ForbiddenFragment extra[] = {{"maj", false}};
  SelfTestExpectations b = base;
  b.forbidden = extra;
  EXPECT_FALSE(RunWith(b).passed);

  SelfTestExpectations c = base;
  // The order of sharps is FCGDAEB; here its first two letters are swapped.
  c.keySpelling.sharpOrder = "CFGDAEB";
  SuiteRun run = RunWith(c);
  EXPECT_FALSE(run.passed);
  // The key group reports its own failure on err, while the overall verdict still goes to out.
  EXPECT_EQ(run.err, "Major/minor key spelling self-test failed\n");
  EXPECT_EQ(run.out, "Chord engine self-test failed\n");
  std::vector<KeyDisplayCase> displays(base.keySpelling.displays.begin(), base.keySpelling.displays.end());
  displays[3].display = "G#maj";
  // Without this reset the wrong sharp order would still be in c and fail the run by itself,
  // proving nothing about the displays.
  c = base;
  c.keySpelling.displays = displays;
  EXPECT_FALSE(RunWith(c).passed);
  std::vector<AccidentalWordCase> words(base.keySpelling.words.begin(), base.keySpelling.words.end());
  words[0].word = "sharp";
  c = base;
  c.keySpelling.words = words;
  EXPECT_FALSE(RunWith(c).passed);

  SelfTestExpectations d = base;
  d.midiPlayback.channel1SustainedAfterRelease = {60, 62};
  run = RunWith(d);
  EXPECT_FALSE(run.passed);
  EXPECT_EQ(run.err, "MIDI playback self-test failed\n");
  d = base;
  d.midiPlayback.channel0PedalAfterLift = false;
  EXPECT_FALSE(RunWith(d).passed);

  std::vector<LetterOffsetCase> offsets(base.letterOffsets.begin(), base.letterOffsets.end());
  offsets[17].offset = 18;
  SelfTestExpectations e = base;
  e.letterOffsets = offsets;
  EXPECT_FALSE(RunWith(e).passed);
  const WhiteKeysCase whites[] = {{13, 8}};
  e = base;
  e.whiteKeys = whites;
  EXPECT_FALSE(RunWith(e).passed);

  std::vector<SpellingStaffCase> spelling(base.spelling.begin(), base.spelling.end());
  for (size_t i = 0; i < spelling.size(); ++i) {
    std::vector<SpellingStaffCase> wrong = spelling;
    // A ledger row's number is a yes or no, so it is flipped: adding one to a 1 would still read
    // as yes. The text is spoiled too, so that the row is wrong whether its check compares the
    // number or the text.
    wrong[i].number = wrong[i].check == SpellingCheck::NeedsLedger ? !wrong[i].number : wrong[i].number + 1;
    wrong[i].text = "Zz";
    SelfTestExpectations f = base;
    f.spelling = wrong;
    EXPECT_FALSE(RunWith(f).passed) << "spelling row " << i;
  }
}

}  // namespace
}  // namespace veltrano
