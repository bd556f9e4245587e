// The DAW status box's texts, case by case, in both languages.
#include <gtest/gtest.h>

#include "app/app_state.h"
#include "platform/process.h"

namespace veltrano {
namespace {

std::string LogsLine(Language language) { return FillText(UiText(language, Text::DawLogs), platform::LogFolder()); }

TEST(DawStatus, CasesInOrder) {
  // The box on this machine's facility (none was chosen here: on Linux no facility, on
  // Windows Windows MIDI Services): the body is the case's text, then the facility's
  // suffix for every case but Ready, a loopback port and Starting.
  AppState app;
  const platform::MidiFacility facility = platform::CurrentMidiFacility();
  const Text suffix =
      facility == platform::MidiFacility::WindowsMidiServices ? Text::DawSuffixWindows : Text::DawSuffixLinux;
  const struct { std::uint32_t status; std::uint32_t result; bool loopback; bool suffix; } rows[] = {
      {1, 0, true, false},           {0, 0, true, false},           {3, 0, true, false},
      {0, 0, false, false},          {2, 0x80040154, false, true},  {2, 0, false, true},
      {3, 0x80004005, false, true},  {3, 0x80070020, false, true},
  };
  for (const auto& row : rows) {
    app.dawStatus = static_cast<platform::DawStatus>(row.status);  // rows give the numbers trace.log writes
    app.dawResult = static_cast<std::int32_t>(row.result);
    app.noteState.devices.clear();
    if (row.loopback) app.noteState.devices.push_back({0, "Veltrano MIDI-In loop"});
    const Text text = DawStatusText(app.dawStatus, row.result, row.loopback, facility);
    for (Language language : {Language::English, Language::Chinese}) {
      const bool suffixed = row.suffix && text != Text::DawWindowsUseLoopback;
      const std::string expected = UiText(language, text) + (suffixed ? UiText(language, suffix) : "") + LogsLine(language);
      EXPECT_EQ(DawStatusBody(app, language), expected) << row.status << " " << std::hex << row.result;
    }
  }
  // The facility-independent cases, as the user reads them.
  app.dawStatus = platform::DawStatus::Ready;
  EXPECT_EQ(DawStatusBody(app, Language::English).rfind("Veltrano MIDI In is ready.\n\nSelect it as the track's MIDI output", 0), 0u);
  app.dawStatus = platform::DawStatus::Starting;
  app.noteState.devices.clear();
  EXPECT_EQ(DawStatusBody(app, Language::English),
            "The DAW playback port is starting. Check again in a moment." + LogsLine(Language::English));
  // The last lines say where the logs are.
  ASSERT_FALSE(platform::LogFolder().empty());
  EXPECT_EQ(LogsLine(Language::English), "\n\nVeltrano's logs (trace.log, render.log, crash.log) are in " + platform::LogFolder() + ".");
  EXPECT_EQ(DawStatusTitle(Language::English), "DAW Playback");
  EXPECT_EQ(DawStatusTitle(Language::Chinese), "DAW \u5b9e\u65f6\u8ddf\u968f");
}

TEST(DawStatus, TextsNameTheFacility) {
  using F = platform::MidiFacility;
  const struct { std::uint32_t status; std::uint32_t result; F facility; Text text; } rows[] = {
      {2, 0x80040154, F::None, Text::DawNeedsAlsaOrJack},
      {2, 0x80040154, F::AlsaSequencer, Text::DawNeedsAlsaOrJack},
      {2, 0x80040154, F::WindowsMidiServices, Text::DawComingToWindows},
      {2, 0x80070005, F::AlsaSequencer, Text::DawAlsaUnavailable},
      {2, 0, F::Jack, Text::DawJackUnavailable},
      {2, 0, F::WindowsMidiServices, Text::DawWindowsUseLoopback},
      {2, 0x80070005, F::WindowsMidiServices, Text::DawWindowsUnavailable},
      {3, 0x80070020, F::AlsaSequencer, Text::DawAlsaStopped},
      {3, 0x80070020, F::Jack, Text::DawJackStopped},
      {3, 0x80070020, F::WindowsMidiServices, Text::DawFailed},
      {3, 0x80004005, F::Jack, Text::DawFailed},
      {1, 0, F::WindowsMidiServices, Text::DawReady},
      {0, 0, F::Jack, Text::DawStarting},
  };
  for (const auto& row : rows)
    EXPECT_EQ(DawStatusText(static_cast<platform::DawStatus>(row.status), row.result, false, row.facility), row.text)
        << row.status << " " << std::hex << row.result << " " << static_cast<int>(row.facility);
  EXPECT_EQ(DawStatusText(platform::DawStatus::Unavailable, 0, true, F::Jack), Text::DawLoopbackFound);
  // Windows never creates the port: no text there says it will.
  for (Language language : {Language::English, Language::Chinese}) {
    EXPECT_EQ(UiText(language, Text::DawSuffixWindows).find("automatically try"), std::string::npos);
    EXPECT_EQ(UiText(language, Text::DawSuffixWindows).find("\u5c1d\u8bd5\u521b\u5efa"), std::string::npos);  // "tries to create"
  }
  EXPECT_NE(UiText(Language::English, Text::DawSuffixWindows).find("loopback MIDI port"), std::string::npos);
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
