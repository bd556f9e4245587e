// The device menu, the key menu and the DAW playback status box.
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "display/ui_text.h"
#include "engine/key_context.h"
#include "platform/daw_port.h"
#include "platform/midi.h"
#include "platform/process.h"

namespace veltrano {
namespace {

// The menus' item ids (0 is a separator, or no choice); a device or key is its first id
// plus its number.
enum DeviceMenuId : int { kAllDevicesItem = 1, kFirstDeviceItem = 2, kDawStatusItem = 1000, kRescanItem = 1001 };
// A key's id is 2 plus its index in KeyList: index 5 has id 7, and 7 - 2 gives 5 back. The ids
// from 1000 up are fixed, so a list may hold at most 998 entries before the two ranges meet; the
// same goes for the devices.
enum KeyMenuId : int { kKeyAutoItem = 1, kKeyDetectItem = 1000, kFirstKeyItem = 2 };

}  // namespace

void ShowDeviceMenu(AppState& app, const platform::Rect* at) {
  const Language language = app.choices.language;
  std::vector<platform::MenuItem> items;
  // The current choice is marked, as in the other menus.
  const std::int32_t selected = app.noteState.selectedIndex;
  using platform::MenuItemKind;
  items.push_back({kAllDevicesItem, UiText(language, Text::AllDevices), selected < 0, MenuItemKind::Choice});
  for (size_t i = 0; i < app.noteState.devices.size(); ++i) {
    const MidiInputDevice& device = app.noteState.devices[i];
    const std::string label = device.inUse ? device.name + " " + UiText(language, Text::DeviceInUse) : device.name;
    items.push_back({kFirstDeviceItem + static_cast<int>(i), label, selected == static_cast<std::int32_t>(i),
                     MenuItemKind::Choice});
  }
  items.push_back({0, ""});
  items.push_back({kDawStatusItem, UiText(language, Text::DawStatusItem)});
  items.push_back({kRescanItem, UiText(language, Text::RescanDevices)});
  const int chosen = platform::ShowPopupMenu(app.mainWindow, items, at);
  if (chosen == kDawStatusItem) {
    ShowDawStatus(app);
  } else if (chosen == kRescanItem) {
    RescanDevices(app.noteState);
  } else if (chosen > 0) {
    SelectDevice(app.noteState, chosen - kFirstDeviceItem);  // All Devices: -1
    const std::string name = SelectedDeviceName(app.noteState);
    WriteTraceFormat(name.size() + 32, "MIDI input chosen: %s\n", name.empty() ? "All Devices" : name.c_str());
    SyncViewFromNotes(app);
  }
}

void ShowKeyMenu(AppState& app, const platform::Rect* at) {
  const Language language = app.choices.language;
  std::vector<platform::MenuItem> items;
  using platform::MenuItemKind;
  items.push_back({kKeyAutoItem, UiText(language, Text::KeyAuto), !app.choices.detectKey && app.choices.key == nullptr,
                   MenuItemKind::Choice});
  items.push_back({kKeyDetectItem, UiText(language, Text::KeyDetect), app.choices.detectKey, MenuItemKind::Choice});
  items.push_back({0, ""});
  const std::vector<KeyInfo>& keys = KeyList();
  bool minorSeparator = false;
  for (size_t j = 0; j < keys.size(); ++j) {
    if (keys[j].minor && !minorSeparator) {
      items.push_back({0, ""});
      minorSeparator = true;
    }
    items.push_back({kFirstKeyItem + static_cast<int>(j), KeyLabelText(&keys[j], language, app.choices.names.notes),
                     !app.choices.detectKey && &keys[j] == app.choices.key, MenuItemKind::Choice});
  }
  const int chosen = platform::ShowPopupMenu(app.mainWindow, items, at);
  if (chosen <= 0) return;
  if (chosen == kKeyDetectItem) {
    ChooseKeyDetect(app);
  } else if (chosen == kKeyAutoItem) {
    app.choices.detectKey = false;
    app.choices.key = nullptr;
  } else if (static_cast<size_t>(chosen - kFirstKeyItem) < keys.size()) {
    app.choices.detectKey = false;
    app.choices.key = &keys[static_cast<size_t>(chosen - kFirstKeyItem)];
  }
  platform::InvalidateWindow(app.mainWindow);
}

std::string DawStatusTitle(Language language) { return UiText(language, Text::DawTitle); }

// Picks the text by the first rule that fits, so the order is the priority. A ready port wins; a
// loopback port found comes before any trouble, so Starting with a loopback port gives
// DawLoopbackFound; the result code is looked at only after that.
Text DawStatusText(platform::DawStatus status, std::uint32_t result, bool loopbackFound, platform::MidiFacility facility) {
  using platform::DawStatus;
  using platform::MidiFacility;
  if (status == DawStatus::Ready) return Text::DawReady;
  if (loopbackFound) return Text::DawLoopbackFound;
  if (status == DawStatus::Starting) return Text::DawStarting;
  // Tested before the switch below, which is for a facility that exists but cannot be used.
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
  // A lost port has its own text for ALSA and JACK; other failures, such as the start-up time
  // limit, end at DawFailed.
  if (status == DawStatus::Failed && result == platform::kResultPortLost) {
    if (facility == MidiFacility::AlsaSequencer) return Text::DawAlsaStopped;
    if (facility == MidiFacility::Jack) return Text::DawJackStopped;
  }
  return Text::DawFailed;
}

std::string DawStatusBody(const AppState& app, Language language) {
  const platform::MidiFacility facility = platform::CurrentMidiFacility();
  const Text text = DawStatusText(app.dawStatus, static_cast<std::uint32_t>(app.dawResult),
                                  HasLoopbackPort(app.noteState), facility);
  std::string body = UiText(language, text);
  // A stopped JACK server is found again by itself: nothing to reopen; the loopback advice
  // on Windows is already the text.
  if (text != Text::DawReady && text != Text::DawLoopbackFound && text != Text::DawStarting &&
      text != Text::DawJackStopped && text != Text::DawWindowsUseLoopback)
    body += UiText(language, facility == platform::MidiFacility::WindowsMidiServices ? Text::DawSuffixWindows
                                                                                      : Text::DawSuffixLinux);
  // Where to look when something went wrong.
  const std::string logs = platform::LogFolder();
  if (!logs.empty()) body += FillText(UiText(language, Text::DawLogs), logs);
  return body;
}

void ShowHelp(AppState& app) {
  const Language language = app.choices.language;
  platform::ShowMessageBox(app.mainWindow, UiText(language, Text::HelpTitle), UiText(language, Text::HelpBody),
                           platform::BoxIcon::Information, platform::BoxButtons::Ok, "veltrano-help");
}

void ShowDawStatus(AppState& app) {
  const Language language = app.choices.language;
  platform::ShowMessageBox(app.mainWindow, DawStatusTitle(language), DawStatusBody(app, language),
                           platform::BoxIcon::Information, platform::BoxButtons::Ok, "veltrano-daw-status");
}

}  // namespace veltrano
