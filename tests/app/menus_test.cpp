// The DAW status box's texts, case by case, in both languages.
#include <gtest/gtest.h>

#include "app/app_state.h"

namespace veltrano {
namespace {

TEST(DawStatus, CasesInOrder) {
  AppState app;
  const struct { std::uint32_t status; std::uint32_t result; bool loopback; const char* start; bool suffix; } rows[] = {
      {1, 0, true, "Veltrano MIDI In is ready.\n\nSelect it as the track's MIDI output", false},
      {0, 0, true, "An existing MIDI loopback port was found.", false},
      {3, 0, true, "An existing MIDI loopback port was found.", false},
      {0, 0, false, "The DAW playback port is starting. Check again in a moment.", false},
      {2, 0x80040154, false, "DAW playback needs the ALSA sequencer or a JACK server.", true},
      {2, 0, false, "The ALSA sequencer is unavailable.", true},
      {3, 0x80004005, false, "The DAW playback port could not start. Reopen Veltrano to try again.", true},
      {3, 0x80070020, false, "Veltrano MIDI In is gone: the ALSA sequencer stopped.", true},
  };
  for (const auto& row : rows) {
    app.dawStatus = row.status;
    app.dawResult = static_cast<std::int32_t>(row.result);
    app.noteState.devices.clear();
    if (row.loopback) app.noteState.devices.push_back({0, "Veltrano MIDI-In loop"});
    const std::string body = DawStatusBody(app, "en");
    EXPECT_EQ(body.rfind(row.start, 0), 0u) << body;
    const bool hasSuffix = body.find("\n\nYou can still use a MIDI keyboard or the built-in virtual keyboard.") != std::string::npos;
    EXPECT_EQ(hasSuffix, row.suffix) << body;
    const std::string zh = DawStatusBody(app, "zh");
    EXPECT_NE(zh, body);
    EXPECT_GT(zh.size(), 20u);
    EXPECT_EQ(zh.find("You can"), std::string::npos);
  }
  EXPECT_EQ(DawStatusTitle("en"), "DAW Playback");
  EXPECT_EQ(DawStatusTitle("zh"), "DAW \u5b9e\u65f6\u8ddf\u968f");
  EXPECT_EQ(DawStatusTitle("fr"), "DAW Playback");
}

TEST(WindowModes, MulDivRounds) {
  EXPECT_EQ(MulDiv(920, 144, 96), 1380);
  EXPECT_EQ(MulDiv(100, 144, 96), 150);
  EXPECT_EQ(MulDiv(198, 144, 96), 297);
  EXPECT_EQ(MulDiv(608, 144, 96), 912);
  EXPECT_EQ(MulDiv(5, 1, 2), 3);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

}  // namespace
}  // namespace veltrano
