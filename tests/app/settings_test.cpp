// Settings files, good and bad: every member falls back to its default on its own.
#include "app/settings.h"

#include <gtest/gtest.h>

namespace veltrano {
namespace {

TEST(Settings, RoundTrip) {
  Settings s;
  s.language = "zh";
  s.keyId = "F#m";
  s.device = "USB Keyboard MIDI 1";
  s.pinned = true;
  s.middleC = 4;
  s.typingShown = true;
  s.steadyNames = true;
  s.keepLastChord = true;
  s.recentChords = {"Cmaj7", "Am7", "F#m7b5"};
  s.hasPosition = true;
  s.x = -1200;
  s.y = 40;
  std::vector<std::string> problems;
  const Settings back = ParseSettings(SettingsJson(s), problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(SettingsJson(back), SettingsJson(s));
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
      {"too many recent chords", "{\"recentChords\": [\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\"]}", 1, ""},
      {"a recent chord that is no text", "{\"recentChords\": [\"C\", 5]}", 1, ""},
      {"Key: Detect", "{\"key\": \"detect\", \"steadyNames\": \"yes\"}", 1, "detect"},
      {"unknown members are ignored", "{\"future\": {\"a\": 1}, \"key\": \"Bbm\"}", 0, "Bbm"},
  };
  for (const auto& r : rows) {
    std::vector<std::string> problems;
    const Settings s = ParseSettings(r.text, problems);
    EXPECT_EQ(static_cast<int>(problems.size()), r.problems) << r.what;
    EXPECT_EQ(s.keyId, r.expected ? r.expected : "") << r.what;
    EXPECT_EQ(s.language, "en") << r.what;
    EXPECT_EQ(s.middleC, 3) << r.what;
    EXPECT_FALSE(s.hasPosition) << r.what;
    EXPECT_TRUE(s.recentChords.empty()) << r.what;
  }
}

}  // namespace
}  // namespace veltrano
