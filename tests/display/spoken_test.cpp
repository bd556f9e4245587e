// The chord as a screen reader speaks it, in English and Chinese, from frames built as the
// window builds them.
#include "display/spoken.h"

#include <gtest/gtest.h>

namespace veltrano {
namespace {

std::string Spoken(std::set<int> notes, const char* keyId = "", Language language = Language::English,
                   NoteNaming naming = NoteNaming::English) {
  FrameInput input;
  input.notes = std::move(notes);
  input.key = *keyId ? FindKey(keyId) : nullptr;
  input.language = language;
  input.names.notes = naming;
  return SpokenChord(BuildFrame(input));
}

// The keyboard and the staff as text: every sounding note as the chord spells it, with the
// octave of the labels, and the pedal.
TEST(Spoken, TheSoundingNotes) {
  const struct {
    std::set<int> notes;
    const char* key;
    bool sustain;
    Language language;
    int middleC;
    const char* spoken;
  } cases[] = {
      {{}, "", false, Language::English, 3, "notes: none"},
      {{60, 64, 67}, "", true, Language::English, 3, "notes: C 3, E 3, G 3, sustain on"},
      {{54, 58, 61}, "Gb", false, Language::English, 4, "notes: G flat 3, B flat 3, D flat 4"},
      {{60, 64}, "", false, Language::Chinese, 3, "\u97f3\u7b26\uff1aC3\uff0cE3"},
  };
  for (const auto& c : cases) {
    FrameInput input;
    input.notes = c.notes;
    input.key = *c.key ? FindKey(c.key) : nullptr;
    input.sustain = c.sustain;
    input.language = c.language;
    input.middleC = c.middleC;
    EXPECT_EQ(SpokenNotes(BuildFrame(input)), c.spoken);
  }
}

TEST(Spoken, ChordsAsWords) {
  const struct {
    std::set<int> notes;
    const char* key;
    const char* spoken;
  } cases[] = {
      {{}, "", "no notes"},
      {{60, 64, 67, 71}, "", "C major seventh, root position"},
      {{60, 64, 67, 71}, "C", "C major seventh, root position, numeral one major seven"},
      {{61, 64, 67, 71}, "E", "C sharp minor seven flat five, root position, numeral six half-diminished seven"},
      {{60, 64, 67}, "", "C major, root position"},
      {{64, 67, 72}, "", "C major over E, 1st inversion"},
      {{58, 62, 65}, "F", "B flat major, root position, numeral four"},
      {{60, 64, 67, 70, 73}, "", "C seven flat nine, root position"},
      {{60, 67}, "", "C five, root position"},
      {{62, 67, 69}, "", "D suspended fourth, root position"},
      {{60, 63, 66, 69}, "", "C diminished seventh, root position"},
      {{60, 64, 67, 74}, "", "C add nine, root position"},
      {{60, 64, 67, 69, 74}, "", "C six nine, root position"},
      {{64}, "", "E 3, single note"},
      // Names as musicians write them: a shell, a slash chord, an interval, a secondary
      // dominant said with its target.
      {{48, 52, 58}, "", "C seventh, root position"},
      {{43, 65, 69, 72}, "", "F major over G"},
      {{60, 64}, "", "C, E, major third"},
      {{57, 61, 64, 67}, "C", "A seventh, root position, numeral five seven of two"},
  };
  for (const auto& c : cases) EXPECT_EQ(Spoken(c.notes, c.key), c.spoken) << c.spoken;
}

TEST(Spoken, NotesInEveryNaming) {
  EXPECT_EQ(SpokenNote("C#", Language::English), "C sharp");
  EXPECT_EQ(SpokenNote("Bbb", Language::English), "B double flat");
  EXPECT_EQ(SpokenNote("F##", Language::English), "F double sharp");
  EXPECT_EQ(SpokenNote("Sib", Language::English), "Si flat");
  EXPECT_EQ(SpokenNote("C#", Language::Chinese), "\u5347C");
  EXPECT_EQ(Spoken({58, 62, 65}, "", Language::English, NoteNaming::Solfege), "Si flat major, root position");
  EXPECT_EQ(Spoken({59, 63, 66}, "", Language::English, NoteNaming::German), "H major, root position");
}

TEST(Spoken, ChineseUsesTheCatalog) {
  // C#m7b5 in D: sharp C, minor seven flat five; root position; the seventh degree's numeral.
  EXPECT_EQ(Spoken({61, 64, 67, 71}, "D", Language::Chinese),
            "\u5347C\u5c0f\u4e03\u964d\u4e94\uff0c\u539f\u4f4d\uff0c\u4e03\u7ea7\u534a\u51cf\u4e03");
  EXPECT_EQ(Spoken({}, "", Language::Chinese), "\u65e0\u97f3\u7b26");
  EXPECT_EQ(Spoken({60, 64, 67, 71}, "C", Language::Chinese), "C\u5927\u4e03\uff0c\u539f\u4f4d\uff0c\u4e00\u7ea7\u5927\u4e03");
  // V7/ii: the target first.
  const std::string secondary = Spoken({57, 61, 64, 67}, "C", Language::Chinese);
  EXPECT_NE(secondary.find("\u4e8c\u7ea7\u7684\u4e94\u7ea7"), std::string::npos) << secondary;
}

TEST(Spoken, SuffixesReadAsWords) {
  const struct {
    const char* suffix;
    const char* spoken;
  } cases[] = {
      {"maj9#11", "major nine sharp eleven"}, {"7(b9,#11)", "seven flat nine sharp eleven"},
      {"m(maj7)", "minor major seventh"},     {"add9(no3)", "add nine no third"},
      {"13(no9)", "thirteen no ninth"},       {"m6/9", "minor six nine"},
      {"7sus4", "seven suspended fourth"},    {"dim", "diminished"},
      {"aug", "augmented"},                   {"m", "minor"},
  };
  for (const auto& c : cases) EXPECT_EQ(SpokenSuffix(c.suffix, Language::English), c.spoken) << c.suffix;
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

// The key button names the tonic as the chord beside it does.
TEST(Frame, TheKeyButtonInThePlayersNoteNames) {
  const struct { const char* key; NoteNaming naming; const char* label; } rows[] = {
      {"B", NoteNaming::German, "H major"},       {"Bb", NoteNaming::German, "B major"},
      {"B", NoteNaming::Solfege, "Si major"},     {"F#m", NoteNaming::Solfege, "Fa\u266F minor"},
      {"Eb", NoteNaming::English, "E\u266D major"}, {"Bb", NoteNaming::Solfege, "Si\u266D major"},
  };
  for (const auto& r : rows) {
    FrameInput input;
    input.key = FindKey(r.key);
    input.names.notes = r.naming;
    EXPECT_EQ(BuildFrame(input).keyButtonText, r.label) << r.key;
  }
}

}  // namespace
}  // namespace veltrano
