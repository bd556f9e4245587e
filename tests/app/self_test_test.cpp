/*
 * Runs the chord engine's self-test against its default expectations, which must pass, and then
 * against copies that each carry a wrong value, which must fail. Every spoiled copy starts from
 * the defaults, so a failure comes from the value just changed. The edited rows live in local
 * lists that outlast the runs using them.
 */
#include "app/self_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrano {
namespace {

struct SuiteRun {
  bool passed;
  std::string out;
  std::string err;
};

// Adds the newline to the verdict so that out compares as one whole line; err holds the failure
// lines of single groups.
SuiteRun RunWith(const SelfTestExpectations& expectations) {
  const SelfTestReport report = RunSelfTestWith(expectations);
  return {report.passed, std::string(report.verdict) + "\n", report.groupFailures};
}

// The row of `rows` that `matches` picks; rows are found by what they check, not by place.
template <typename Row, typename Match>
Row& RowWhere(std::vector<Row>& rows, Match matches) {
  // Returns a reference so the caller can spoil the row in place. With no match the test is marked
  // failed but goes on with the first row, so the list must not be empty.
  for (Row& row : rows)
    if (matches(row)) return row;
  ADD_FAILURE() << "no such row";
  return rows.front();
}

// Compares characters; == on two plain char pointers would compare addresses.
bool Is(const char* a, const char* b) { return std::string_view(a) == b; }

TEST(SelfTest, PassesWithOneLine) {
  const SuiteRun run = RunWith(DefaultSelfTestExpectations());
  EXPECT_TRUE(run.passed);
  EXPECT_EQ(run.out, "Chord engine self-test passed\n");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(RunKeySpellingGroup(DefaultSelfTestExpectations().keySpelling));
  EXPECT_TRUE(RunMidiPlaybackGroup(DefaultSelfTestExpectations().midiPlayback));
}

// Each group must be able to fail: one wrong expectation per group turns the verdict.
TEST(SelfTest, AWrongRowInEachGroupFails) {
  const SelfTestExpectations& base = DefaultSelfTestExpectations();

  std::vector<ChordNamingCase> naming(base.chordNaming.begin(), base.chordNaming.end());
  // E G C has the third in the bass, which is a first inversion, so this text cannot match.
  RowWhere(naming, [](auto& r) { return Is(r.notes, "64 67 72"); }).inversion = "2nd inversion";
  SelfTestExpectations a = base;
  a.chordNaming = naming;
  EXPECT_EQ(RunWith(a).out, "Chord engine self-test failed\n");
  // Refilling from the defaults undoes the wrong inversion, leaving alternateB as the only error
  // in the next run.
  naming = {base.chordNaming.begin(), base.chordNaming.end()};
  RowWhere(naming, [](auto& r) { return Is(r.notes, "55 59 63 65 68"); }).alternateB = "Abm7/G";
  a.chordNaming = naming;
  EXPECT_FALSE(RunWith(a).passed);

  const ForbiddenFragment extra[] = {{"maj", false}};
  SelfTestExpectations b = base;
  b.forbidden = extra;
  EXPECT_FALSE(RunWith(b).passed);

  SelfTestExpectations c = base;
  // The usual order of sharps is FCGDAEB; here the first two letters are swapped.
  c.keySpelling.sharpOrder = "CFGDAEB";
  SuiteRun run = RunWith(c);
  EXPECT_FALSE(run.passed);
  EXPECT_EQ(run.err, "Major/minor key spelling self-test failed\n");
  EXPECT_EQ(run.out, "Chord engine self-test failed\n");
  std::vector<KeyDisplayCase> displays(base.keySpelling.displays.begin(), base.keySpelling.displays.end());
  // G# names the same key as Ab, so this fails only if spelling is compared, not pitch.
  RowWhere(displays, [](auto& r) { return Is(r.notes, "56 60 63"); }).display = "G#maj";
  c = base;
  c.keySpelling.displays = displays;
  EXPECT_FALSE(RunWith(c).passed);
  std::vector<AccidentalWordCase> words(base.keySpelling.words.begin(), base.keySpelling.words.end());
  RowWhere(words, [](auto& r) { return Is(r.note, "F##"); }).word = "sharp";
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
  RowWhere(offsets, [](auto& r) { return Is(r.letter, "'"); }).offset = 18;
  SelfTestExpectations e = base;
  e.letterOffsets = offsets;
  EXPECT_FALSE(RunWith(e).passed);
  const WhiteKeysCase whites[] = {{13, 8}};
  e = base;
  e.whiteKeys = whites;
  EXPECT_FALSE(RunWith(e).passed);

  std::vector<SpellingStaffCase> spelling(base.spelling.begin(), base.spelling.end());
  // Spoils one row per run, so a row whose check can never fail is reported by its index.
  for (size_t i = 0; i < spelling.size(); ++i) {
    std::vector<SpellingStaffCase> wrong = spelling;
    // NeedsLedger uses number as a yes or no, so it is flipped: adding 1 to a 1 would give 2,
    // which still counts as true.
    wrong[i].number = wrong[i].check == SpellingCheck::NeedsLedger ? !wrong[i].number : wrong[i].number + 1;
    // Spoiling the text as well makes the row wrong whichever of the two fields its check reads.
    wrong[i].text = "Zz";
    SelfTestExpectations f = base;
    f.spelling = wrong;
    EXPECT_FALSE(RunWith(f).passed) << "spelling row " << i;
  }
}

}  // namespace
}  // namespace veltrano
