// The interactive run: start-up in order, the window procedure, teardown.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

#include "app/app_state.h"
#include "app/console.h"
#include "app/diagnostics.h"
#include "app/render_log.h"
#include "app/update_check.h"
#include "display/strip_view.h"
#include "input/audio_input.h"
#include "input/audio_notes.h"
#include "display/typing_view.h"
#include "platform/app_messages.h"
#include "platform/audio_capture.h"
#include "platform/daw_port.h"
#include "platform/sound.h"
#include "platform/http.h"
#include "platform/process.h"

namespace veltrano {
namespace {

// Runs the program with its windows: opens them, starts the MIDI inputs and the DAW port, turns
// window events into changes of one AppState, and takes it all down again. The device and server
// callbacks do not touch that state; they queue app messages, which MainWindowProc receives and
// applies through gApp. A change of notes runs noteState.onChanged, which feeds the key detector
// and the steady names and then asks for a redraw; drawing itself happens in Paint. StartApp sets
// gApp before a window exists and StopApp clears it before the windows are destroyed, so the
// window procedure has to cope with null at both ends.
AppState* gApp = nullptr;
// True from the first change notice until the main thread takes up its message; atomic because
// both sides write it.
std::atomic<bool> gRescanPending{false};

// Ports appear and go away on the MIDI facility's threads: ask the main thread to rescan,
// once for a burst of changes.
void DevicesChanged(void* window) {
  // exchange returns the old value, so the caller that turns false into true queues the message:
  // five notices in a row give one rescan.
  if (!gRescanPending.exchange(true))
    platform::QueueAppMessage(static_cast<platform::Window*>(window), platform::MsgMidiDevicesChanged, 0, 0);
}

// A MIDI server stopped or answers again: tell the main thread.
void ServerEvent(platform::MidiServerEvent event, void* window) {
  // The event travels as a plain number in wParam; AppMessageArrived compares it with the same
  // enum values.
  platform::QueueAppMessage(static_cast<platform::Window*>(window), platform::MsgMidiServerEvent,
                            static_cast<std::uint64_t>(event), 0);
}

// The time limit for the DAW port to report a status. MsgDawPortStatus stops this timer; if it
// runs out first, a port still Starting is marked Failed.
constexpr int kTimerDawStartup = 1;
constexpr unsigned kDawStartupTimeoutMs = 8000;

// The window was fitted to the screen with a guessed frame: once the real frame is known,
// make it smaller again if the size asked for does not fit with it.
void RefitToFrame(AppState& app) {
  // Without a frame there is nothing to measure yet: fitPending stays set, and a later Size or
  // Paint tries again.
  if (!platform::IsFramed(app.mainWindow)) return;
  // Cleared before the window is placed, so that a Size event caused by the placing does not start
  // another refit. It is also spent when the work area cannot be read.
  app.fitPending = false;
  platform::Rect work;
  if (!platform::WorkAreaNearest(app.mainWindow, work)) return;
  int roomW = 0, roomH = 0;
  platform::ClientSizeForOuter(app.mainWindow, work, roomW, roomH);
  // Both sides must fit: a client of 1200x700 in a room of 1280x680 fails on the height and is
  // placed again.
  if (app.fittedClient.Width() <= roomW && app.fittedClient.Height() <= roomH) return;
  PlaceMainWindowAt(app, work, app.fittedClient.Width(), app.fittedClient.Height(), app.fittedClient);
}

// The null test matters because the window pointers in AppState are null before the windows are
// made and after they are gone; a null window would otherwise match.
bool IsTyping(const AppState& app, platform::Window* w) { return w != nullptr && w == app.typingWindow; }
bool IsMain(const AppState& app, platform::Window* w) { return w != nullptr && w == app.mainWindow; }

// The icon buttons' tips where the last frame put the buttons, in pixels; given to the
// window when they change (a mode, the language or the scale).
void UpdateTooltips(AppState& app) {
  const float scale = Scale(app.mainContext);
  std::vector<platform::Tooltip> tips;
  auto add = [&](const ButtonRect& r) {
    Text text;
    switch (r.button) {
      case ViewButton::Typing: text = Text::TipTyping; break;
      case ViewButton::Strip: text = Text::TipStrip; break;
      case ViewButton::Pin: text = Text::TipPin; break;
      case ViewButton::Language: text = Text::TipLanguage; break;
      case ViewButton::Update: text = Text::TipUpdate; break;
      default: return;  // the selectors say what they are
    }
    const auto px = [&](float v) { return static_cast<std::int32_t>(std::lround(v * scale)); };
    tips.push_back({{px(r.x), px(r.y), px(r.x + r.w), px(r.y + r.h)}, UiText(app.choices.language, text)});
  };
  if (app.layout.strip) {
    for (const ButtonRect& r : StripToolButtons(app.layout)) add(r);
  } else {
    for (const ButtonRect& r : HeaderButtons()) add(r);
  }
  const auto same = [](const platform::Tooltip& a, const platform::Tooltip& b) {
    return a.text == b.text && a.area.left == b.area.left && a.area.top == b.area.top && a.area.right == b.area.right &&
           a.area.bottom == b.area.bottom;
  };
  if (std::equal(tips.begin(), tips.end(), app.tips.begin(), app.tips.end(), same)) return;
  app.tips = tips;
  platform::SetTooltips(app.mainWindow, tips);
}

void Paint(AppState& app, platform::Window* window) {
  FitLayoutScale(app, window);
  if (IsTyping(app, window)) {
    const float scale = Scale(app.typingContext);
    int width = 0, height = 0;
    platform::ClientSize(window, width, height);
    if (BeginFrame(app.typingContext)) {
      TypingView view;
      view.language = app.choices.language;
      view.baseNote = app.typingKeyboard.baseNote;
      view.middleC = app.choices.middleC;
      view.naming = app.choices.names.notes;
      view.theme = ShownTheme(app);
      view.notes = CurrentNotes(app.noteState);  // the same source as the main window's frame
      view.sustain = IsSustainActive(app.noteState);
      DrawTypingWindow(view, app.typingContext, static_cast<float>(width) / scale, static_cast<float>(height) / scale);
      EndFrame(app.typingContext);
      UpdateTypingAccessibility(app, width, height);
    }
  } else if (IsMain(app, window)) {
    if (app.fitPending && !app.strip) RefitToFrame(app);
    const float scale = Scale(app.mainContext);
    int width = 0, height = 0;
    platform::ClientSize(window, width, height);
    if (BeginFrame(app.mainContext)) {
      const ViewFrame frame = CurrentFrame(app);  // a copy: the calls below may change the choices
      app.layout = Render(frame, app.resources, app.mainContext, static_cast<float>(width) / scale,
                          static_cast<float>(height) / scale, app.renderLog);
      EndFrame(app.mainContext);
      NoteShownChord(app, frame);
      PublishToWebView(app, frame);
      UpdateTooltips(app);
      UpdateAccessibility(app, frame);
    }
  }
}

// The note of the key under a point (client pixels) of the main window's keys or the
// virtual keyboard's caps, as their last frame drew them; -1 for none.
int NoteAtPoint(AppState& app, platform::Window* window, int rawX, int rawY) {
  if (IsMain(app, window)) {
    FitLayoutScale(app, window);
    const float scale = Scale(app.mainContext);
    if (app.layout.strip != app.strip) return -1;  // no frame of this mode yet
    return KeyboardNoteAt(app.layout.keyboard, static_cast<float>(rawX) / scale, static_cast<float>(rawY) / scale);
  }
  // The typing window's caps give an offset from the keyboard's base note, so the note depends on
  // the base at the time of the press.
  if (IsTyping(app, window)) {
    const float scale = Scale(app.typingContext);
    const int offset = TypingCapAt(static_cast<float>(rawX) / scale, static_cast<float>(rawY) / scale);
    // INT_MIN stands for no cap and has to be caught before the addition.
    if (offset == INT_MIN) return -1;
    // Added in long long so the sum cannot overflow, then held to the MIDI range: base 120 with
    // offset 10 gives 130, which is no note, so the answer is -1.
    const long long note = static_cast<long long>(app.typingKeyboard.baseNote) + offset;
    return note >= 0 && note <= 127 ? static_cast<int>(note) : -1;
  }
  return -1;
}

// The left button holds `note` (-1: none): the one it held ends, this one sounds. The
// typing keys' pedal (Tab) holds it as it holds theirs.
void HoldMouseNote(AppState& app, int note) {
  // A drag that stays on one key arrives here again and again with the same note; returning early
  // keeps it from being struck anew.
  if (note == app.mouseNote) return;
  // The old note ends before the new one starts, so the mouse holds at most one. Going from 60 to
  // 62 and then off the keys gives: 60 off, 62 on, 62 off.
  if (app.mouseNote >= 0) TypingNoteOff(app.noteState, app.mouseNote);
  app.mouseNote = note;
  if (note >= 0) TypingNoteOn(app.noteState, note);
}

void Click(AppState& app, int rawX, int rawY) {
  FitLayoutScale(app, app.mainWindow);
  const float scale = Scale(app.mainContext);
  const int x = static_cast<int>(static_cast<float>(rawX) / scale);
  const int y = static_cast<int>(static_cast<float>(rawY) / scale);
  WriteTraceFormat(256, "LBtnDown: raw=(%d,%d) scale=%.2f logical=(%d,%d) strip=%d\n", rawX, rawY, scale, x, y,
                   app.strip ? 1 : 0);
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  // Where the last frame put the buttons; a click after a change of mode that no frame
  // has shown yet goes by the new mode (the header's buttons need no frame).
  ViewLayout layout = app.layout;
  if (layout.strip != app.strip) layout = ViewLayout{.strip = app.strip};
  PressButton(app, HitButton(layout, fx, fy), false);
}

}  // namespace

void PressButton(AppState& app, ViewButton button, bool fromKeyboard) {
  const platform::Rect at = ButtonPixels(app, button);
  const platform::Rect* below = fromKeyboard ? &at : nullptr;
  switch (button) {
    case ViewButton::DeviceSelector: ShowDeviceMenu(app, below); break;
    case ViewButton::KeySelector: ShowKeyMenu(app, below); break;
    case ViewButton::Strip: SetStripMode(app, !app.strip); break;
    case ViewButton::Typing: ToggleTyping(app); break;
    case ViewButton::Pin: TogglePinned(app); break;
    case ViewButton::Language: ToggleLanguage(app); break;
    case ViewButton::Update: StartUpdateCheck(app); break;
    case ViewButton::None: break;
  }
}

namespace {

// The display is gone and the program is about to end: stop the DAW port worker and close
// the MIDI inputs, without a redraw.
void DisplayLost() {
  // The handler gets no argument, so the state is found through gApp, which is null once StopApp
  // has let go of it.
  AppState* app = gApp;
  if (app == nullptr) return;
  // Cleared first, so that notes ending while the inputs close do not set timers or ask for
  // redraws on a display that is gone.
  app->noteState.onChanged = nullptr;
  Stop(app->dawPort);
  CloseDevices(app->noteState);
}

bool AppMessageArrived(AppState& app, const platform::AppMessage& m) {
  switch (m.message) {
    case platform::MsgMidiShortMessage:
      ApplyMidiMessage(app.noteState, static_cast<std::uint32_t>(m.wParam), static_cast<std::uintptr_t>(m.lParam));
      return true;
    case platform::MsgDawPortStatus:
      platform::KillAppTimer(app.mainWindow, kTimerDawStartup);
      app.dawStatus = static_cast<platform::DawStatus>(m.wParam);
      app.dawResult = static_cast<std::int32_t>(static_cast<std::uint32_t>(m.lParam));
      SetDawPortAvailable(app.noteState, app.dawStatus == platform::DawStatus::Ready);
      WriteTraceFormat(120, "DAW MIDI In: status=%u hr=0x%08X\n", static_cast<unsigned>(app.dawStatus),
                       static_cast<unsigned>(app.dawResult));
      if (app.dawStatus == platform::DawStatus::Ready && platform::DawPortClientName() != "Veltrano")
        WriteTraceFormat(160, "DAW MIDI In: client name Veltrano is taken; published as %s\n",
                         platform::DawPortClientName().c_str());
      return true;
    case platform::MsgMidiDevicesChanged:
      gRescanPending.store(false);
      RefreshDevices(app.noteState);
      return true;
    case platform::MsgSoundOpened:
      if (m.wParam != 0) SoundOpenedArrived(app, reinterpret_cast<SoundOpened*>(static_cast<std::uintptr_t>(m.wParam)));
      return true;
    case platform::MsgMidiServerEvent:
      SoundServerEvent(app, static_cast<platform::MidiServerEvent>(m.wParam));
      if (m.wParam == static_cast<std::uint64_t>(platform::MidiServerEvent::Stopped)) {
        WriteTrace("JACK server stopped\n");
      } else if (m.wParam == static_cast<std::uint64_t>(platform::MidiServerEvent::FoundAgain)) {
        WriteTrace("JACK server found again\n");
        // The port went with the old server: publish it on this one.
        if (app.dawStatus == platform::DawStatus::Failed && static_cast<std::uint32_t>(app.dawResult) == platform::kResultPortLost) {
          Stop(app.dawPort);
          app.dawStatus = platform::DawStatus::Starting;
          app.dawResult = 0;
          platform::SetAppTimer(app.mainWindow, kTimerDawStartup, kDawStartupTimeoutMs);
          Start(app.dawPort, app.mainWindow);
        }
      }
      return true;
    case platform::MsgUpdateCheckDone:
      if (m.wParam != 0) UpdateCheckDone(&app, reinterpret_cast<UpdateCheckResult*>(static_cast<std::uintptr_t>(m.wParam)));
      return true;
    case platform::MsgDawPortReleased:
      ReleaseDawSource(app.noteState);
      return true;
    default:
      return true;
  }
}

bool KeyDown(AppState& app, platform::Window* window, const platform::WindowEvent& e) {
  if (e.alt) return false;  // system keys play nothing
  if (IsMain(app, window)) {
    if (e.key == kVkF11) {
      if (!e.repeat) SetStripMode(app, !app.strip);
      return true;
    }
    if (e.key == kVkF1 && !e.ctrl && !e.shift) {
      if (!e.repeat) ShowHelp(app);
      return true;
    }
    // The right-click menu from the keyboard: Shift+F10 or the Menu key, below the focused
    // button or the chord (the item selected is KeyboardStartItem's: here the first).
    if ((e.key == kVkApps || (e.key == kVkF10 && e.shift)) && !e.ctrl) {
      if (!e.repeat) {
        ShowChordMenuFromKeyboard(app);
        KeepSettings(app);
      }
      return true;
    }
    if (e.key == kVkK && e.ctrl) {
      if (!e.repeat) {
        if (e.shift) ClearAllNotes(app.noteState);
        else ToggleTyping(app);
        KeepSettings(app);
      }
      return true;
    }
    if (e.key == kVkC && e.ctrl) {
      if (!e.repeat) {
        if (e.shift) CopyNotes(app);
        else CopyChord(app);
      }
      return true;
    }
  }
  const bool typing = app.typingWindow != nullptr && platform::IsAppWindowVisible(app.typingWindow);
  if (typing && e.key == kVkEscape) {  // the way out of the computer keyboard's notes, as Ctrl+K is
    if (!e.repeat) {
      HideTyping(app);
      KeepSettings(app);
    }
    return true;
  }
  if (!typing && IsMain(app, window) && FocusKeyDown(app, e)) return true;
  // A note key with the virtual keyboard hidden plays nothing: the chord area says why.
  if (!typing && IsMain(app, window) && !e.ctrl && !e.alt && !app.typingKeyHint && KeyOffset(e.physical != 0 ? e.physical : e.key) >= 0) {
    app.typingKeyHint = true;
    platform::InvalidateWindow(window);
  }
  // The typing keys go by their place on the keyboard (the same notes on every layout).
  if (typing && !e.repeat) {
    veltrano::KeyDown(app.typingKeyboard, e.physical != 0 ? e.physical : e.key, app.noteState);
    SyncViewFromNotes(app);
    return true;
  }
  return false;
}

}  // namespace

FrameInput CurrentInput(const AppState& app) {
  FrameInput input;
  input.notes = app.choices.steadyNames ? app.names.Named() : CurrentNotes(app.noteState);
  if (app.choices.keepLastChord && input.notes.empty() && !app.names.LastChord().empty()) {
    input.notes = app.names.LastChord();
    input.dimmed = true;
  } else if (app.choices.harmonyOnly) {
    const std::vector<int> held = app.harmony.Named().Notes();
    if (!std::equal(held.begin(), held.end(), input.notes.begin(), input.notes.end()))
      input.named = std::set<int>(held.begin(), held.end());
  }
  // Chord only: a sound input's chord is named from its root, whatever a band's bass plays.
  if (app.choices.chordOnly && AudioInputOpen() && !input.dimmed) {
    const std::vector<int> voiced = VoicedFromRoot(NoteMask::Of(input.named ? *input.named : input.notes)).Notes();
    input.named = std::set<int>(voiced.begin(), voiced.end());
  }
  input.sustain = IsSustainActive(app.noteState);
  input.key = app.choices.detectKey ? app.detectedKey : app.choices.key;
  input.keyDetected = app.choices.detectKey;
  input.figures = app.choices.numeralFigures;
  input.language = app.choices.language;
  input.middleC = app.choices.middleC;
  input.names = app.choices.names;
  input.transposition = app.choices.transposition;
  input.theme = ShownTheme(app);
  input.deviceName = SelectedDeviceName(app.noteState);
  input.pinned = app.choices.pinned;
  input.strip = app.strip;
  // The meter in steps of 2 dB: a level that wavers within one repaints nothing.
  input.inputLevelDb = AudioInputOpen() ? 2 * static_cast<int>(std::lround(AudioInputLevelDb() / 2)) : kNoInputLevel;
  input.recentChords = app.choices.recentChords;
  input.focused = app.focusedButton;
  const bool typingShown = app.typingWindow != nullptr && platform::IsAppWindowVisible(app.typingWindow);
  const bool typingHint = app.typingKeyHint && !typingShown;
  input.showHint = !app.played || typingHint;
  input.hint = typingHint ? Text::HintTypingKeys : Text::HintFirstStart;
  return input;
}

const ViewFrame& CurrentFrame(const AppState& app) {
  FrameInput input = CurrentInput(app);
  if (app.frameInput && *app.frameInput == input) return app.frame;
  app.frame = app.frameInput ? NextFrame(app.frame, *app.frameInput, input) : BuildFrame(input);
  app.frameInput = std::move(input);
  return app.frame;
}

Theme ShownTheme(const AppState& app) {
  // High contrast is a need, not a taste: it holds whatever theme was chosen.
  switch (platform::DesktopHighContrast()) {
    case platform::HighContrast::Dark: return Theme::HighContrastDark;
    case platform::HighContrast::Light: return Theme::HighContrastLight;
    case platform::HighContrast::Off: break;
  }
  if (app.choices.theme == ThemeChoice::Desktop) return platform::DesktopPrefersDark() ? Theme::Dark : Theme::Light;
  return app.choices.theme == ThemeChoice::Dark ? Theme::Dark : Theme::Light;
}

// Takes over the detector's key and says whether it differs from the last one. Keys are compared
// by address, and null means none found.
bool TakeDetectedKey(AppState& app) {
  if (app.keyDetector.Key() == app.detectedKey) return false;
  app.detectedKey = app.keyDetector.Key();
  WriteTraceFormat(128, "Key detected: %s\n", app.detectedKey != nullptr ? app.detectedKey->id.c_str() : "none");
  return true;
}

void HearNotes(AppState& app, const std::set<int>& notes) {
  const auto now = app.clock();
  if (app.choices.detectKey) {
    const double seconds = std::chrono::duration<double>(now - app.heardSince).count();
    app.keyDetector.Add(app.heardNotes, seconds);
    TakeDetectedKey(app);
  }
  app.heardNotes.assign(notes.begin(), notes.end());
  app.heardSince = now;
}

namespace {

double AppSeconds(const AppState& app) {
  return std::chrono::duration<double>(app.clock() - app.started).count();
}

}  // namespace

void FollowHarmony(AppState& app) {
  if (!app.choices.harmonyOnly) return;
  const std::set<int>& followed = app.choices.steadyNames ? app.names.Named() : CurrentNotes(app.noteState);
  app.harmony.Follow(NoteMask::Of(followed), [](const NoteMask& notes) { return NamedChordRoot(notes.Notes()); });
}

void FollowNotes(AppState& app, const std::set<int>& now) {
  if (!now.empty()) {
    app.played = true;
    app.typingKeyHint = false;
  }
  app.names.Follow(now, AppSeconds(app), app.choices.steadyNames);
  FollowHarmony(app);
  if (!app.mainWindow) return;
  if (app.names.Waiting()) platform::SetAppTimer(app.mainWindow, kTimerSteadyNames, kSteadyNamesMs);
  else platform::KillAppTimer(app.mainWindow, kTimerSteadyNames);
}

void SteadyNotesDue(AppState& app) {
  if (app.mainWindow) platform::KillAppTimer(app.mainWindow, kTimerSteadyNames);
  if (!app.names.Waiting() || app.names.Pending() != CurrentNotes(app.noteState)) return;
  if (!app.names.Due(AppSeconds(app))) return;
  FollowHarmony(app);
  FollowStateChord(app);  // the steady names changed the notes shown
  if (app.mainWindow) platform::InvalidateWindow(app.mainWindow);
}

void ChooseKeyDetect(AppState& app) {
  app.choices.detectKey = true;
  app.keyDetector.Reset();
  app.detectedKey = nullptr;
  app.heardSince = app.clock();
}

void SyncViewFromNotes(AppState& app) {
  if (app.mainWindow) platform::InvalidateWindow(app.mainWindow);
  if (app.typingWindow) platform::InvalidateWindow(app.typingWindow);
}

void ToggleLanguage(AppState& app) {
  app.choices.language = OtherLanguage(app.choices.language);
  platform::InvalidateWindow(app.mainWindow);
  if (app.typingWindow) platform::InvalidateWindow(app.typingWindow);
}

bool MainWindowProc(platform::Window* window, const platform::WindowEvent& e, void*) {
  using platform::EventKind;
  AppState* app = gApp;
  if (app == nullptr) {
    if (e.kind == EventKind::Destroy) platform::QuitMainLoop(0);
    return e.kind == EventKind::Size || e.kind == EventKind::App || e.kind == EventKind::Paint;
  }
  switch (e.kind) {
    case EventKind::Destroy:
      if (!IsTyping(*app, window)) platform::QuitMainLoop(0);
      return true;
    case EventKind::Size:
      if (IsTyping(*app, window)) Resize(app->typingContext);
      else if (IsMain(*app, window)) Resize(app->mainContext);
      if (IsMain(*app, window) && app->fitPending && !app->strip) RefitToFrame(*app);
      platform::InvalidateWindow(window);
      return true;
    case EventKind::Paint:
      Paint(*app, window);
      return true;
    case EventKind::Close:
      if (IsTyping(*app, window)) {
        HideTyping(*app);
        KeepSettings(*app);
        return true;
      }
      if (IsMain(*app, window)) KeepSettings(*app, true);  // the window's last place, before it goes
      return false;
    case EventKind::KeyDown:
      return KeyDown(*app, window, e);
    case EventKind::KeyUp:
      if (e.alt) return false;
      if (app->typingWindow != nullptr && platform::IsAppWindowVisible(app->typingWindow)) {
        veltrano::KeyUp(app->typingKeyboard, e.physical != 0 ? e.physical : e.key, app->noteState);
        SyncViewFromNotes(*app);
        return true;
      }
      return false;
    case EventKind::ButtonDown: {
      // A key of the keyboard (or a cap of the virtual keyboard) plays while the button holds it.
      const int note = e.button == 1 ? NoteAtPoint(*app, window, e.x, e.y) : -1;
      if (note >= 0) {
        app->mouseWindow = window;
        HoldMouseNote(*app, note);
        return true;
      }
      if (!IsMain(*app, window)) return false;
      if (e.button == 3) ShowChordMenu(*app);
      else Click(*app, e.x, e.y);
      KeepSettings(*app);
      return true;
    }
    case EventKind::PointerMove:
      // A drag plays the keys it passes over; off the keys, none.
      if (app->mouseWindow != window || window == nullptr) return false;
      HoldMouseNote(*app, NoteAtPoint(*app, window, e.x, e.y));
      return true;
    case EventKind::ButtonUp:
      if (app->mouseWindow != window || window == nullptr) return false;
      app->mouseWindow = nullptr;
      HoldMouseNote(*app, -1);
      return true;
    case EventKind::Timer:
      if (IsMain(*app, window) && e.timerId == kTimerSteadyNames) {
        SteadyNotesDue(*app);
        return true;
      }
      if (IsMain(*app, window) && e.timerId == kTimerSpokenChord) {
        SpokenChordDue(*app);
        return true;
      }
      if (IsMain(*app, window) && e.timerId == kTimerInputLevel) {
        // The meter: repainted when its level moved (CurrentFrame takes the music over);
        // looked at until no sound input is open and the meter has gone.
        const int level = CurrentInput(*app).inputLevelDb;
        if (level != CurrentFrame(*app).inputLevelDb) platform::InvalidateWindow(app->mainWindow);
        else if (level == kNoInputLevel) {
          platform::KillAppTimer(window, kTimerInputLevel);
          app->meterShown = false;
        }
        return true;
      }
      if (IsMain(*app, window) && e.timerId == kTimerSettingsRetry) {
        KeepSettings(*app);
        return true;
      }
      if (IsMain(*app, window) && e.timerId == kTimerUpdateDeadline) {
        UpdateCheckDeadline(*app);
        return true;
      }
      if (!IsMain(*app, window) || e.timerId != kTimerDawStartup) return false;
      platform::KillAppTimer(window, kTimerDawStartup);
      if (app->dawStatus == platform::DawStatus::Starting) {
        app->dawStatus = platform::DawStatus::Failed;
        WriteTrace("DAW MIDI In: startup timed out\n");
      }
      return true;
    case EventKind::Activate:
      if (!IsMain(*app, window)) return false;
      PartActivated(*app, e.part);
      KeepSettings(*app);
      return true;
    case EventKind::DpiChanged:
      if (!IsMain(*app, window) && !IsTyping(*app, window)) return false;
      HandleDpiChange(*app, window, e.dpi, e.suggested);
      return true;
    case EventKind::FocusLost:
      // The key-up of a key held now goes to another window: end the typing notes and the
      // Tab pedal as releasing them would, so that none stays stuck.
      if (IsMain(*app, window) && (!app->typingKeyboard.pressedKeys.empty() || app->typingKeyboard.sustainHeld))
        ReleaseAll(app->typingKeyboard, app->noteState);
      if (IsMain(*app, window) && app->mouseWindow != nullptr) {
        app->mouseWindow = nullptr;
        HoldMouseNote(*app, -1);
      }
      return false;
    case EventKind::App:
      return AppMessageArrived(*app, e.message);
  }
  return false;
}

namespace {

// The main window at its place and size, its drawing context, and the hidden typing
// window at the main window's corner with its context; false when one cannot be made.
bool OpenWindows(AppState& app, const platform::Rect& work) {
  // On a false return the parts already made stay in `app`; RunInteractive calls StopApp after a
  // failed start as well, and that takes them down.
  app.mainWindow = platform::CreateAppWindow("Veltrano", false, work.left, work.top);
  if (app.mainWindow == nullptr) return false;
  const unsigned dpi = platform::WindowDpi(app.mainWindow);
  // Sized by the DPI of the window just created. The result says whether the fit has to be checked
  // again once the real frame is known.
  app.fitPending = PlaceMainWindow(app, work, dpi, app.fittedClient);
  const platform::Rect placed = app.fittedClient;
  WriteTraceFormat(256, "startup: primary=%d windowDpi=%u client=%dx%d\n",
                   platform::IsOnPrimaryMonitor(app.mainWindow) ? 1 : 0, platform::WindowDpi(app.mainWindow),
                   placed.Width(), placed.Height());
  if (!InitForWindow(app.mainContext, app.mainWindow)) return false;
  app.typingWindow = platform::CreateAppWindow("Virtual Keyboard - Veltrano", true, placed.left, placed.top);
  if (app.typingWindow == nullptr) return false;
  // Layout units are meant for 96 DPI: at 144 DPI a width of 500 becomes 750.
  int tw = MulDiv(kTypingLayoutWidth, static_cast<int>(dpi), 96);
  int th = MulDiv(kTypingLayoutHeight, static_cast<int>(dpi), 96);
  FitClientToWorkArea(app.typingWindow, work, kTypingLayoutWidth, kTypingLayoutHeight, tw, th);
  platform::PlaceWindow(app.typingWindow, placed.left, placed.top, tw, th);
  return InitForWindow(app.typingContext, app.typingWindow);
}

// MIDI inputs, the kept settings, the first frame, the DAW port.
void StartInputs(AppState& app) {
  platform::SelectSystemMidi();
  platform::SelectSystemAudioCapture();
  platform::SetExtraMidiInputs(&AudioMidiInputs());
  platform::SelectSystemSound();
  platform::SetMidiDevicesChangedHandler(DevicesChanged, app.mainWindow);
  platform::SetMidiServerHandler(ServerEvent, app.mainWindow);
  ApplySettingsBeforeShowing(app);
  SetAudioInputGain(static_cast<float>(app.choices.inputGainDb));
  SetAudioInputGate(static_cast<float>(app.choices.inputGateDb));
  app.noteState.notifyWindow = app.mainWindow;
  app.noteState.onChanged = [&app] {
    if (AudioInputOpen() && !app.meterShown) {  // a sound input opened: its meter moves
      app.meterShown = true;
      platform::SetAppTimer(app.mainWindow, kTimerInputLevel, kInputLevelMs);
    }
    FollowSound(app);  // first: the sound is what must not wait
    const std::set<int> now = CurrentNotes(app.noteState);
    HearNotes(app, now);
    FollowNotes(app, now);
    FollowStateChord(app);
    SyncViewFromNotes(app);
  };
  app.noteState.onOpenFailed = [](const std::string& name, bool inUse) {
    WriteTraceFormat(name.size() + 64, inUse ? "MIDI input not opened: %s is in use by another program\n"
                                              : "MIDI input not opened: %s\n", name.c_str());
  };
  RescanDevices(app.noteState);
  SyncViewFromNotes(app);
  platform::ShowAppWindow(app.mainWindow);
  ApplySettingsAfterShowing(app);
  platform::SetAppTimer(app.mainWindow, kTimerDawStartup, kDawStartupTimeoutMs);
  platform::PrepareDawPort();
  Start(app.dawPort, app.mainWindow);
  platform::SetDisplayLostHandler(DisplayLost);
  app.inputsStarted = true;
}

}  // namespace

bool StartApp(AppState& app) {
  gApp = &app;
  app.started = app.clock();
  platform::SetWindowProc(MainWindowProc, nullptr);
  platform::Rect work;
  if (!platform::PrimaryWorkArea(work)) work = {0, 0, 1024, 768};
  if (!OpenWindows(app, work)) return false;
  StartInputs(app);
  return true;
}

void StopApp(AppState& app) {
  if (app.inputsStarted) {
    platform::SetDisplayLostHandler(nullptr);
    SetSound(app, false);
    Stop(app.dawPort);
    CloseDevices(app.noteState);
    platform::SetMidiDevicesChangedHandler(nullptr, nullptr);
    platform::SetMidiServerHandler(nullptr, nullptr);
    platform::SetExtraMidiInputs(nullptr);
    platform::CloseSystemMidi();
    app.inputsStarted = false;
  }
  // The views and note state go with `app`; then the windows.
  platform::Window* typing = app.typingWindow;
  platform::Window* main = app.mainWindow;
  ReleaseContext(app.typingContext);
  ReleaseContext(app.mainContext);
  app.noteState.onChanged = nullptr;
  gApp = nullptr;
  platform::DestroyAppWindow(typing);
  platform::DestroyAppWindow(main);
  app.typingWindow = app.mainWindow = nullptr;
}

int RunInteractive() {
  if (!platform::InitWindowing()) {
    ReportError(
        "no display could be opened; the window needs one, while --screenshot, --glyph, --typing, "
        "--self-test and --analyze work without it");
    return 1;
  }
  SetUpLogs();
  platform::InitHttp();

  // Stays 1 when the start fails; otherwise the main loop gives the code.
  int exitCode = 1;
  {
    // The inner block ends the life of `app` after StopApp has cleared gApp and the callbacks that
    // refer to it.
    AppState app;
    if (StartApp(app)) {
      exitCode = platform::RunMainLoop();
    }
    StopApp(app);
  }
  return exitCode;
}

}  // namespace veltrano
