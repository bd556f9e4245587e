// The settings of a run: taken from the window at start, written when one changes.
#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/settings.h"

namespace veltrano {
namespace {

Settings CurrentSettings(const AppState& app) {
  Settings s;
  s.language = app.language;
  s.keyId = app.detectKey ? kKeyDetectSetting : app.key ? app.key->id : "";
  const int selected = app.noteState.selectedIndex;
  if (selected >= 0 && selected < static_cast<int>(app.noteState.devices.size()))
    s.device = app.noteState.devices[static_cast<size_t>(selected)].name;
  s.pinned = app.pinned;
  s.middleC = app.middleC;
  s.typingShown = app.typingWindow != nullptr && platform::IsAppWindowVisible(app.typingWindow);
  s.steadyNames = app.steadyNames;
  s.keepLastChord = app.keepLastChord;
  s.numeralFigures = app.numeralFigures;
  s.recentChords = app.recentChords;
  // The normal window's place; in the strip, the place it returns to.
  const platform::Rect r = app.strip ? app.savedWindowRect : platform::OuterRect(app.mainWindow);
  s.hasPosition = app.mainWindow != nullptr && r.Width() > 0;
  s.x = r.left;
  s.y = r.top;
  return s;
}

}  // namespace

void ApplySettingsBeforeShowing(AppState& app) {
  Settings s;
  std::vector<std::string> problems;
  LoadSettings(s, problems);
  for (const std::string& problem : problems) WriteTraceFormat(problem.size() + 2, "%s\n", problem.c_str());
  app.language = s.language;
  app.key = FindKey(s.keyId);
  if (s.keyId == kKeyDetectSetting) ChooseKeyDetect(app);
  app.middleC = s.middleC;
  app.steadyNames = s.steadyNames;
  app.keepLastChord = s.keepLastChord;
  app.numeralFigures = s.numeralFigures;
  app.recentChords = s.recentChords;
  app.pendingSettings = s;
  if (s.hasPosition && app.mainWindow != nullptr) {
    // Only where the window still lies on a monitor's work area.
    const platform::Rect outer = platform::OuterRect(app.mainWindow);
    const platform::Rect wanted{s.x, s.y, s.x + outer.Width(), s.y + outer.Height()};
    platform::Rect work;
    if (platform::WorkAreaNearestRect(wanted, work) && wanted.left >= work.left && wanted.top >= work.top &&
        wanted.right <= work.right && wanted.bottom <= work.bottom) {
      int width = 0, height = 0;
      platform::ClientSizeForOuter(app.mainWindow, outer, width, height);
      platform::PlaceWindow(app.mainWindow, s.x, s.y, width, height);
      app.fitPending = false;
    } else {
      WriteTrace("settings: the saved window position is off every work area; the window is centred\n");
    }
  }
}

void ApplySettingsAfterShowing(AppState& app) {
  const Settings& s = app.pendingSettings;
  if (!s.device.empty()) {
    for (size_t i = 0; i < app.noteState.devices.size(); ++i) {
      if (app.noteState.devices[i].name != s.device) continue;
      SelectDevice(app.noteState, static_cast<int>(i));
      break;
    }
  }
  if (s.pinned != app.pinned) TogglePinned(app);
  if (s.typingShown) ToggleTyping(app);
  app.settingsReady = true;
  app.keptSettings = CurrentSettings(app);
  app.writtenSettings = SettingsJson(app.keptSettings);
}

void KeepSettings(AppState& app) {
  if (!app.settingsReady) return;
  const Settings s = CurrentSettings(app);
  const std::string json = SettingsJson(s);
  if (json == app.writtenSettings) return;
  app.writtenSettings = json;  // an unwritable folder is not tried again until the next change
  // Another instance may have written the file since: only what changed here goes over it.
  Settings onDisk;
  std::vector<std::string> problems;
  LoadSettings(onDisk, problems);
  SaveSettings(MergeSettings(onDisk, app.keptSettings, s));
  app.keptSettings = s;
}

}  // namespace veltrano
