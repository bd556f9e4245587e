// The settings of a run: taken from the window at start, written when one changes.
#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/settings.h"

namespace veltrano {
namespace {

Choices CurrentSettings(const AppState& app) {
  Choices s = app.choices;
  s.device.clear();
  const int selected = app.noteState.selectedIndex;
  if (selected >= 0 && selected < static_cast<int>(app.noteState.devices.size()))
    s.device = app.noteState.devices[static_cast<size_t>(selected)].name;
  // Open as the user left it: minimizing the main window hides the keyboard with it.
  s.typingShown = app.typingWindow != nullptr && app.typingOpen;
  // The normal window's place (also while it is minimized or maximized); in the strip,
  // the place it returns to.
  const platform::Placement placement = app.strip ? platform::Placement{app.savedWindowRect, app.savedMaximized}
                                                  : platform::WindowPlacement(app.mainWindow);
  const platform::Rect r = placement.normal;
  s.hasPosition = app.mainWindow != nullptr && r.Width() > 0;
  s.x = r.left;
  s.y = r.top;
  s.maximized = app.mainWindow != nullptr && placement.maximized;
  // The virtual keyboard window where it is now, else where it was last put.
  const platform::Rect t = s.typingShown ? platform::OuterRect(app.typingWindow) : app.typingRect;
  s.hasTypingPosition = s.typingShown || app.typingPlaced;
  s.typingX = t.left;
  s.typingY = t.top;
  return s;
}

}  // namespace

void ApplySettingsBeforeShowing(AppState& app) {
  Choices s;
  std::vector<std::string> problems;
  LoadSettings(s, problems);
  for (const std::string& problem : problems) WriteTraceFormat(problem.size() + 2, "%s\n", problem.c_str());
  // The choices that need no window; the pin, the device, the typing window and the sound
  // are taken up once it shows, the web view here.
  const bool detect = s.detectKey;
  app.choices = s;
  app.choices.detectKey = false;
  app.choices.pinned = false;
  app.choices.sound = false;
  app.choices.webView = false;
  if (detect) ChooseKeyDetect(app);
  SetWebView(app, s.webView);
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
  if (s.maximized && app.mainWindow != nullptr) {
    platform::SetMaximized(app.mainWindow, true);  // over the normal place just given
    app.fitPending = false;
  }
  if (s.hasTypingPosition && app.typingWindow != nullptr) {
    const platform::Rect outer = platform::OuterRect(app.typingWindow);
    app.typingRect = {s.typingX, s.typingY, s.typingX + outer.Width(), s.typingY + outer.Height()};
    app.typingPlaced = true;  // checked against the screen when it opens
  }
}

void ApplySettingsAfterShowing(AppState& app) {
  const Choices& s = app.pendingSettings;
  if (!s.device.empty()) {
    for (size_t i = 0; i < app.noteState.devices.size(); ++i) {
      if (app.noteState.devices[i].name != s.device) continue;
      SelectDevice(app.noteState, static_cast<int>(i));
      break;
    }
  }
  if (s.pinned != app.choices.pinned) TogglePinned(app);
  if (s.typingShown) ToggleTyping(app);
  // Last: with JACK the sound font loads in the bridge, which answers nothing else meanwhile.
  SetSound(app, s.sound);
  app.settingsReady = true;
  app.keptSettings = CurrentSettings(app);
  app.writtenSettings = SettingsJson(app.keptSettings);
}

void KeepSettings(AppState& app, bool closing) {
  if (!app.settingsReady) return;
  const Choices s = CurrentSettings(app);
  const std::string json = SettingsJson(s);
  if (json == app.writtenSettings) return;
  // Another instance may have written the file since: only what changed here goes over it.
  Choices onDisk;
  std::vector<std::string> problems;
  LoadSettings(onDisk, problems);
  const bool saved = SaveSettings(MergeSettings(onDisk, app.keptSettings, s), closing ? kSettingsCloseWaitMs : 100);
  // Held by another program (antivirus, backup and sync tools), or an unwritable folder:
  // the change stays here and is written again by the timer or at the next change. A
  // folder that stays unwritable is not tried again until the next change.
  if (!saved && !closing && ++app.settingsRetries <= kSettingsRetries) {
    WriteTraceFormat(96, "settings: not written (try %d), trying again\n", app.settingsRetries);
    if (app.mainWindow) platform::SetAppTimer(app.mainWindow, kTimerSettingsRetry, kSettingsRetryMs);
    return;
  }
  if (saved) app.keptSettings = s;
  else WriteTrace("settings: not written; kept until the next change\n");
  app.writtenSettings = json;
  app.settingsRetries = 0;
  if (app.mainWindow) platform::KillAppTimer(app.mainWindow, kTimerSettingsRetry);
}

}  // namespace veltrano
