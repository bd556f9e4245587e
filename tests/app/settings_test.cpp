// Choices files, good and bad: every member falls back to its default on its own.
#include "app/settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/support/env.h"

namespace veltrano {
namespace {

TEST(Settings, RoundTrip) {
  Choices s;
  s.language = Language::Chinese;
  s.key = FindKey("F#m");
  s.device = "USB Keyboard MIDI 1";
  s.pinned = true;
  s.middleC = 4;
  s.typingShown = true;
  s.steadyNames = true;
  s.harmonyOnly = true;
  s.keepLastChord = true;
  s.names = {ChordStyle::Jazz, NoteNaming::Solfege};
  s.transposition = Transposition::Eb;
  s.theme = ThemeChoice::Dark;
  s.recentChords = {"Cmaj7", "Am7", "F#m7b5"};
  s.hasPosition = true;
  s.x = -1200;
  s.y = 40;
  std::vector<std::string> problems;
  const Choices back = ParseSettings(SettingsJson(s), problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(SettingsJson(back), SettingsJson(s));
  EXPECT_EQ(back.names, s.names);
  EXPECT_EQ(back.transposition, Transposition::Eb);
  EXPECT_EQ(back.theme, ThemeChoice::Dark);
}

// The files the last release wrote, every member set and every member at its default:
// read without a problem and written again byte for byte but for the members added
// since, at their defaults (so the last release reads what this one writes).
TEST(Settings, TheLastReleasesFilesReadAndWriteTheSame) {
  const char* kEverySet = R"({
  "language": "zh",
  "key": "F#m",
  "device": "USB Keyboard MIDI 1",
  "pinned": true,
  "middleC": "C4",
  "typingShown": true,
  "steadyNames": true,
  "keepLastChord": true,
  "numeralFigures": true,
  "chordStyle": "jazz",
  "noteNames": "solfege",
  "transposition": "Eb",
  "theme": "dark",
  "webView": true,
  "webViewPort": 8100,
  "sound": true,
  "soundAllInputs": true,
  "soundFont": "/usr/share/sounds/sf2/x.sf2",
  "recentChords": [
    "Cmaj7",
    "Am7",
    "F#m7b5"
  ],
  "position": {
    "x": -1200,
    "y": 40
  },
  "maximized": true,
  "typingPosition": {
    "x": 5,
    "y": 600
  }
}
)";
  const char* kDefaults = R"({
  "language": "en",
  "key": "",
  "device": "",
  "pinned": false,
  "middleC": "C3",
  "typingShown": false,
  "steadyNames": false,
  "keepLastChord": false,
  "numeralFigures": false,
  "chordStyle": "standard",
  "noteNames": "english",
  "transposition": "concert",
  "theme": "desktop",
  "webView": false,
  "webViewPort": 7312,
  "sound": false,
  "soundAllInputs": false,
  "soundFont": "",
  "recentChords": [],
  "maximized": false
}
)";
  // Members added since the last release, after the one they follow.
  const auto withNewMembers = [](std::string text) {
    for (const auto& [after, added] : {std::pair{"\"steadyNames\"", "  \"harmonyOnly\": false,\n"},
                                       std::pair{"\"soundFont\"", "  \"inputGain\": 0,\n  \"inputGate\": -60,\n  \"chordOnly\": false,\n"}}) {
      const size_t line = text.find('\n', text.find(after)) + 1;
      text.insert(line, added);
    }
    return text;
  };
  for (const char* text : {kEverySet, kDefaults}) {
    std::vector<std::string> problems;
    const Choices c = ParseSettings(text, problems);
    EXPECT_TRUE(problems.empty()) << text;
    EXPECT_EQ(SettingsJson(c), withNewMembers(text));
  }
  EXPECT_EQ(SettingsJson(Choices{}), withNewMembers(kDefaults));
  std::vector<std::string> problems;
  const Choices c = ParseSettings(kEverySet, problems);
  EXPECT_EQ(c.key, FindKey("F#m"));
  EXPECT_EQ(c.names, (NameStyle{ChordStyle::Jazz, NoteNaming::Solfege}));
  EXPECT_EQ(c.transposition, Transposition::Eb);
  EXPECT_EQ(c.webViewPort, 8100);
  EXPECT_TRUE(c.hasTypingPosition && c.typingY == 600 && c.maximized);
}

TEST(Settings, MergeTakesOnlyWhatThisInstanceChanged) {
  Choices base, now, onDisk;
  onDisk.middleC = 4;             // another instance's choice
  onDisk.recentChords = {"G7"};
  now.language = Language::Chinese;            // this instance's
  now.hasPosition = true;
  now.x = 10;
  const Choices merged = MergeSettings(onDisk, base, now);
  EXPECT_EQ(merged.language, Language::Chinese);
  EXPECT_EQ(merged.middleC, 4);
  EXPECT_EQ(merged.recentChords, std::vector<std::string>{"G7"});
  EXPECT_TRUE(merged.hasPosition);
  EXPECT_EQ(merged.x, 10);
  // Changing a member back to what it was is a change too.
  base.middleC = 4;
  now.middleC = 3;
  EXPECT_EQ(MergeSettings(onDisk, base, now).middleC, 3);
}

TEST(Settings, ReadersNeverSeeAPartialFile) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("veltrano-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(folder);
  test::SetEnv("VELTRANO_CONFIG_DIR", folder.string());
  Choices s;
  s.recentChords = std::vector<std::string>(8, "Cmaj7(#9,add9,b9,#11,add11,b13)");
  ASSERT_TRUE(SaveSettings(s));
  // Two writers (two instances) and a reader.
  std::atomic<int> done{0};
  auto write = [&] {
    Choices t = s;
    for (int i = 0; i < 1500; ++i) {
      t.middleC = 3 + i % 2;
      SaveSettings(t);
    }
    ++done;
  };
  std::thread first(write), second(write);
  int reads = 0, bad = 0;
  while (done < 2 || reads < 100) {
    Choices read;
    std::vector<std::string> problems;
    if (!LoadSettings(read, problems) || !problems.empty() || read.recentChords.size() != 8) ++bad;
    ++reads;
  }
  first.join();
  second.join();
  EXPECT_EQ(bad, 0) << reads << " reads";
  std::filesystem::remove_all(folder);
}

TEST(Settings, BadFilesKeepTheDefaults) {
  const struct { const char* what; const char* text; int problems; const char* expected; } rows[] = {
      {"empty", "", 1, nullptr},
      {"not JSON", "language=zh", 1, nullptr},
      {"an array", "[1,2]", 1, nullptr},
      {"truncated", "{\"language\": \"zh\", \"key\": \"D", 1, nullptr},
      {"a member of the wrong type", "{\"language\": 5, \"key\": \"D\"}", 1, "D"},
      {"an unknown language", "{\"language\": \"fr\", \"key\": \"D\"}", 1, "D"},
      {"an unknown key", "{\"key\": \"H\", \"pinned\": true}", 1, ""},
      {"a middle C of another octave", "{\"middleC\": \"C5\"}", 1, ""},
      {"an absurd position", "{\"position\": {\"x\": 99999999999, \"y\": 0}, \"key\": \"Eb\"}", 1, "Eb"},
      {"a position without y", "{\"position\": {\"x\": 10}}", 1, ""},
      // The extremes of the parser's integers: no overflow, no wrap-around to a small value.
      {"the smallest integer", "{\"position\": {\"x\": -9223372036854775808, \"y\": 0}}", 1, ""},
      {"the largest unsigned integer", "{\"position\": {\"x\": 0, \"y\": 18446744073709551615}}", 1, ""},
      {"a port past the range", "{\"webViewPort\": 18446744073709551615, \"key\": \"G\"}", 1, "G"},
      {"too many recent chords", "{\"recentChords\": [\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\"]}", 1, ""},
      {"a recent chord that is no text", "{\"recentChords\": [\"C\", 5]}", 1, ""},
      {"Key: Detect", "{\"key\": \"detect\", \"steadyNames\": \"yes\"}", 1, "detect"},
      {"a chord style and note names not known", "{\"chordStyle\": \"baroque\", \"noteNames\": 1, \"key\": \"A\"}", 2, "A"},
      {"unknown members are ignored", "{\"future\": {\"a\": 1}, \"key\": \"Bbm\"}", 0, "Bbm"},
  };
  for (const auto& r : rows) {
    std::vector<std::string> problems;
    const Choices s = ParseSettings(r.text, problems);
    EXPECT_EQ(static_cast<int>(problems.size()), r.problems) << r.what;
    EXPECT_EQ(KeySettingId(s), r.expected ? r.expected : "") << r.what;
    EXPECT_EQ(s.language, Language::English) << r.what;
    EXPECT_EQ(s.middleC, 3) << r.what;
    EXPECT_FALSE(s.hasPosition) << r.what;
    EXPECT_TRUE(s.recentChords.empty()) << r.what;
    EXPECT_EQ(s.names, NameStyle{}) << r.what;
  }
}

}  // namespace
}  // namespace veltrano
