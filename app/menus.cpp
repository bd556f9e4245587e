// The device menu, the key menu and the DAW playback status box.
#include <string>
#include <vector>

#include "app/app_state.h"
#include "display/ui_text.h"
#include "engine/key_context.h"
#include "platform/daw_port.h"
#include "platform/midi.h"

namespace veltrano {

void ShowDeviceMenu(AppState& app) {
  const std::string& language = app.language;
  std::vector<platform::MenuItem> items;
  items.push_back({1, UiText(language, Text::AllDevices)});
  for (size_t i = 0; i < app.noteState.devices.size(); ++i)
    items.push_back({static_cast<int>(2 + i), app.noteState.devices[i].name});
  items.push_back({0, ""});
  items.push_back({1000, UiText(language, Text::DawStatusItem)});
  items.push_back({1001, UiText(language, Text::RescanDevices)});
  const int chosen = platform::ShowPopupMenu(app.mainWindow, items);
  if (chosen == 1000) {
    ShowDawStatus(app);
  } else if (chosen == 1001) {
    RescanDevices(app.noteState);
  } else if (chosen > 0) {
    const int index = chosen - 2;
    SelectDevice(app.noteState, index);
    SyncViewFromNotes(app);
  }
}

void ShowKeyMenu(AppState& app) {
  const std::string& language = app.language;
  std::vector<platform::MenuItem> items;
  items.push_back({1, UiText(language, Text::KeyAuto)});
  items.push_back({0, ""});
  const std::vector<KeyInfo>& keys = KeyList();
  bool minorSeparator = false;
  for (size_t j = 0; j < keys.size(); ++j) {
    if (keys[j].minor && !minorSeparator) {
      items.push_back({0, ""});
      minorSeparator = true;
    }
    items.push_back({static_cast<int>(2 + j), KeyLabelText(&keys[j], language), &keys[j] == app.key});
  }
  const int chosen = platform::ShowPopupMenu(app.mainWindow, items);
  if (chosen <= 0) return;
  if (chosen == 1) app.key = nullptr;
  else if (static_cast<size_t>(chosen - 2) < keys.size()) app.key = &keys[static_cast<size_t>(chosen - 2)];
  platform::InvalidateWindow(app.mainWindow);
}

std::string DawStatusTitle(const std::string& language) { return UiText(language, Text::DawTitle); }

Text DawStatusText(platform::DawStatus status, std::uint32_t result, bool loopbackFound, platform::MidiFacility facility) {
  using platform::DawStatus;
  using platform::MidiFacility;
  if (status == DawStatus::Ready) return Text::DawReady;
  if (loopbackFound) return Text::DawLoopbackFound;
  if (status == DawStatus::Starting) return Text::DawStarting;
  if (status == DawStatus::Unavailable && result == platform::kResultNoFacility)
    return facility == MidiFacility::WindowsMidiServices ? Text::DawComingToWindows : Text::DawNeedsAlsaOrJack;
  if (status == DawStatus::Unavailable) {
    switch (facility) {
      case MidiFacility::AlsaSequencer: return Text::DawAlsaUnavailable;
      case MidiFacility::Jack: return Text::DawJackUnavailable;
      // Where the service's classes are there (result 0), the port cannot be published
      // by this build: a loopback port of that name is the way.
      case MidiFacility::WindowsMidiServices: return result == 0 ? Text::DawWindowsUseLoopback : Text::DawWindowsUnavailable;
      case MidiFacility::None: return Text::DawNeedsAlsaOrJack;
    }
  }
  if (status == DawStatus::Failed && result == platform::kResultPortLost) {
    if (facility == MidiFacility::AlsaSequencer) return Text::DawAlsaStopped;
    if (facility == MidiFacility::Jack) return Text::DawJackStopped;
  }
  return Text::DawFailed;
}

std::string DawStatusBody(const AppState& app, const std::string& language) {
  const platform::MidiFacility facility = platform::CurrentMidiFacility();
  const Text text = DawStatusText(app.dawStatus, static_cast<std::uint32_t>(app.dawResult),
                                  HasLoopbackPort(app.noteState), facility);
  std::string body = UiText(language, text);
  // A stopped JACK server is found again by itself: nothing to reopen.
  if (text != Text::DawReady && text != Text::DawLoopbackFound && text != Text::DawStarting &&
      text != Text::DawJackStopped)
    body += UiText(language, facility == platform::MidiFacility::WindowsMidiServices ? Text::DawSuffixWindows
                                                                                      : Text::DawSuffixLinux);
  return body;
}

void ShowDawStatus(AppState& app) {
  const std::string& language = app.language;
  platform::ShowMessageBox(app.mainWindow, DawStatusTitle(language), DawStatusBody(app, language),
                           platform::BoxIcon::Information, platform::BoxButtons::Ok, "veltrano-daw-status");
}

}  // namespace veltrano
