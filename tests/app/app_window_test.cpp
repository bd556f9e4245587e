// The interactive program on the null window backend: start-up, every header and strip
// button, keys, menus, window modes, app messages and the DAW status box, with synthetic
// events and no display.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/app_state.h"
#include "app/update_check.h"
#include "app/settings.h"
#include "engine/call_counts.h"
#include "platform/app_messages.h"
#include "platform/null/window_null.h"
#include "platform/process.h"
#include "platform/sound.h"
#include "tests/support/env.h"

namespace veltrano {
namespace {

namespace null = platform::null;
using platform::EventKind;
using platform::WindowEvent;

using test::SetEnv;

// The time the app reads: it moves only when a test advances it.
std::chrono::steady_clock::time_point gNow;
std::chrono::steady_clock::time_point TestNow() { return gNow; }
// The paints' render-log lines, kept here rather than beside the test program.
std::string gRenderLog;
void KeepRenderLog(std::string_view line) { gRenderLog.append(line).append("\n"); }
void Advance(int ms) { gNow += std::chrono::milliseconds(ms); }

class AppWindow : public ::testing::Test {
 protected:
  std::filesystem::path config;
  AppState app;

  void SetUp() override {
    config = std::filesystem::temp_directory_path() /
             ("veltrano-app-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(config);
    SetEnv("VELTRANO_CONFIG_DIR", config.string());
    SetEnv("VELTRANO_MIDI", "none");
    null::Reset();
    gNow = std::chrono::steady_clock::now();
    app.clock = TestNow;
    app.renderLog = KeepRenderLog;
    gRenderLog.clear();
    ASSERT_TRUE(StartApp(app));
    Pump();
  }
  void TearDown() override {
    StopApp(app);
    std::filesystem::remove_all(config);
  }
  // The main loop's work: queued app messages, then the paints.
  void Pump() {
    for (int round = 0; round < 10 && null::DeliverAppMessages() > 0; ++round) {}
    for (platform::Window* w : null::Windows()) null::PaintIfNeeded(w);
  }
  // A left click at (x, y) DIP of the main window at scale 1.
  void Click(int x, int y, int button = 1) {
    WindowEvent e{.kind = EventKind::ButtonDown};
    e.x = x;
    e.y = y;
    e.button = button;
    null::Send(app.mainWindow, e);
    Pump();
  }
  void ClickButton(ViewButton button) {
    const ButtonRect r = app.strip ? StripToolButton(button) : HeaderButton(button);
    Click(static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h / 2));
  }
  ButtonRect StripToolButton(ViewButton button) {
    for (const ButtonRect& r : StripToolButtons(app.layout))
      if (r.button == button) return r;
    ADD_FAILURE() << "no strip button " << static_cast<int>(button);
    return {};
  }
  void Key(platform::Window* w, int key, bool down = true, bool ctrl = false, bool shift = false) {
    WindowEvent e{.kind = down ? EventKind::KeyDown : EventKind::KeyUp};
    e.key = key;
    e.ctrl = ctrl;
    e.shift = shift;
    null::Send(w, e);
    Pump();
  }
  // The DAW port worker's first status, posted from its thread.
  bool WaitDawStatus() {
    for (int i = 0; i < 200 && app.dawStatus == platform::DawStatus::Starting; ++i) {
      Pump();
      if (app.dawStatus == platform::DawStatus::Starting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return app.dawStatus != platform::DawStatus::Starting;
  }
  const null::WindowRecord& Main() { return *null::Record(app.mainWindow); }
  const null::WindowRecord& Typing() { return *null::Record(app.typingWindow); }
};

TEST_F(AppWindow, StartsCentredWithAHiddenTypingWindow) {
  EXPECT_EQ(Main().title, "Veltrano");
  EXPECT_TRUE(Main().visible);
  EXPECT_EQ(Main().outer.Width(), 920);
  EXPECT_EQ(Main().outer.Height(), 520);
  EXPECT_EQ(Main().outer.left, (1920 - 920) / 2);
  EXPECT_EQ(Main().outer.top, (1040 - 520) / 2);
  EXPECT_EQ(Typing().title, "Virtual Keyboard - Veltrano");
  EXPECT_TRUE(Typing().toolWindow);
  EXPECT_FALSE(Typing().visible);
  EXPECT_EQ(Typing().outer.Width(), 608);
  // With no MIDI facility the DAW port reports Unavailable, and the start-up timer stops.
  ASSERT_TRUE(WaitDawStatus());
  EXPECT_EQ(app.dawStatus, platform::DawStatus::Unavailable);
  EXPECT_TRUE(Main().timers.empty());
}

TEST_F(AppWindow, HeaderButtons) {
  ClickButton(ViewButton::Typing);
  EXPECT_TRUE(Typing().visible);
  EXPECT_FALSE(Typing().topmost);
  ClickButton(ViewButton::Typing);
  EXPECT_FALSE(Typing().visible);

  ClickButton(ViewButton::Pin);
  EXPECT_TRUE(app.choices.pinned);
  EXPECT_TRUE(Main().topmost);
  ClickButton(ViewButton::Pin);
  EXPECT_FALSE(Main().topmost);

  ClickButton(ViewButton::Language);
  EXPECT_EQ(app.choices.language, Language::Chinese);
  ClickButton(ViewButton::Language);
  EXPECT_EQ(app.choices.language, Language::English);

  // The key menu: Key: Auto, Key: Detect, a separator, the fifteen major keys, a separator,
  // the minor keys.
  null::AnswerNextMenu(2 + 5);  // the sixth key of the list: D major
  ClickButton(ViewButton::KeySelector);
  ASSERT_EQ(null::MenusShown().size(), 1u);
  const std::vector<platform::MenuItem>& keys = null::MenusShown()[0].items;
  ASSERT_EQ(keys.size(), 34u);
  EXPECT_EQ(keys[0].label, "Key: Auto");
  EXPECT_TRUE(keys[0].checked);  // the current choice is marked
  EXPECT_EQ(keys[1].label, "Key: Detect");
  EXPECT_FALSE(keys[1].checked);
  EXPECT_EQ(keys[2].id, 0);
  EXPECT_EQ(keys[18].id, 0);
  EXPECT_EQ(app.choices.key, FindKey("D"));
  null::AnswerNextMenu(1);
  ClickButton(ViewButton::KeySelector);
  EXPECT_EQ(app.choices.key, nullptr);
  EXPECT_EQ(null::MenusShown()[1].items[8].label, "D major");
  EXPECT_TRUE(null::MenusShown()[1].items[8].checked);  // the key chosen before
  EXPECT_FALSE(null::MenusShown()[1].items[0].checked);

  // The device menu with no devices, then its DAW status item.
  null::AnswerNextMenu(1000);
  ClickButton(ViewButton::DeviceSelector);
  const std::vector<platform::MenuItem>& devices = null::MenusShown().back().items;
  ASSERT_EQ(devices.size(), 4u);
  EXPECT_EQ(devices[0].label, "All Devices");
  EXPECT_TRUE(devices[0].checked);
  EXPECT_EQ(devices[2].label, "DAW Playback Status...");
  EXPECT_EQ(devices[3].label, "Rescan MIDI devices");
  ASSERT_EQ(null::BoxesShown().size(), 1u);
  EXPECT_EQ(null::BoxesShown()[0].title, "DAW Playback");
  EXPECT_EQ(null::BoxesShown()[0].role, "veltrano-daw-status");
  EXPECT_EQ(null::BoxesShown()[0].body, DawStatusBody(app, Language::English));
  // An input another program holds says so in the menu, in either language.
  app.noteState.devices = {{0, "Pads", 0, true}};
  ClickButton(ViewButton::DeviceSelector);
  EXPECT_EQ(null::MenusShown().back().items[1].label, "Pads (in use by another program)");
  ClickButton(ViewButton::Language);
  ClickButton(ViewButton::DeviceSelector);
  EXPECT_EQ(null::MenusShown().back().items[1].label, "Pads \uff08\u88ab\u5176\u4ed6\u7a0b\u5e8f\u5360\u7528\uff09");
  app.noteState.devices.clear();
}

TEST_F(AppWindow, StripModeAndItsExactRestore) {
  const platform::Rect before = Main().outer;
  ClickButton(ViewButton::Strip);
  ASSERT_TRUE(app.strip);
  EXPECT_TRUE(Main().borderless);
  EXPECT_TRUE(Main().topmost);
  EXPECT_EQ(Main().outer.left, 0);
  EXPECT_EQ(Main().outer.right, 1920);
  EXPECT_EQ(Main().outer.bottom, 1040);
  EXPECT_EQ(Main().outer.Height(), 100);
  // The strip's own buttons: the pin, then the strip button back to the window.
  ClickButton(ViewButton::Pin);
  EXPECT_TRUE(app.choices.pinned);
  EXPECT_TRUE(Main().topmost);
  ClickButton(ViewButton::Strip);
  EXPECT_FALSE(app.strip);
  EXPECT_FALSE(Main().borderless);
  EXPECT_EQ(Main().outer.left, before.left);
  EXPECT_EQ(Main().outer.top, before.top);
  EXPECT_EQ(Main().outer.Width(), before.Width());
  EXPECT_EQ(Main().outer.Height(), before.Height());
  EXPECT_TRUE(Main().topmost);  // still pinned
  // F11 does the same.
  Key(app.mainWindow, 0x7A);
  EXPECT_TRUE(app.strip);
  Key(app.mainWindow, 0x7A);
  EXPECT_FALSE(app.strip);
  // A click right after leaving the strip, before any frame of the window: the header's
  // pin is where it always is (found on a slow sanitizer build).
  Key(app.mainWindow, 0x7A);
  ASSERT_TRUE(app.strip);
  null::Send(app.mainWindow, {.kind = EventKind::KeyDown, .key = 0x7A});  // no paint after it
  ASSERT_FALSE(app.strip);
  const bool pinned = app.choices.pinned;
  const ButtonRect pin = HeaderButton(ViewButton::Pin);
  Click(static_cast<int>(pin.x + pin.w / 2), static_cast<int>(pin.y + pin.h / 2));
  EXPECT_NE(app.choices.pinned, pinned);
}

// A settings file that cannot be replaced for a while (another program holds it; here a
// folder stands in its place) keeps the change: written at the retry, and at close the
// program waits for it.
TEST_F(AppWindow, AChangeOfTheSettingsSurvivesAFileHeldElsewhere) {
  std::string path;
  ASSERT_TRUE(platform::SettingsFile("settings.json", path));
  std::filesystem::remove(path);
  ASSERT_TRUE(std::filesystem::create_directory(path));
  const bool pinned = app.choices.pinned;
  ClickButton(ViewButton::Pin);
  KeepSettings(app);
  EXPECT_NE(std::find(Main().timers.begin(), Main().timers.end(), kTimerSettingsRetry), Main().timers.end());
  std::filesystem::remove(path);
  null::Send(app.mainWindow, {.kind = EventKind::Timer, .timerId = kTimerSettingsRetry});
  Choices saved;
  std::vector<std::string> problems;
  ASSERT_TRUE(LoadSettings(saved, problems));
  EXPECT_EQ(saved.pinned, !pinned);
  EXPECT_EQ(std::find(Main().timers.begin(), Main().timers.end(), kTimerSettingsRetry), Main().timers.end());
}

// Closed while minimized (which hides the virtual keyboard with the main window), the
// program remembers the keyboard as open; closed by the user, as closed.
TEST_F(AppWindow, TheVirtualKeyboardIsRememberedWhenClosedMinimized) {
  ClickButton(ViewButton::Typing);
  ASSERT_TRUE(Typing().visible);
  null::Minimize(app.mainWindow, true);
  KeepSettings(app);
  Choices saved;
  std::vector<std::string> problems;
  ASSERT_TRUE(LoadSettings(saved, problems));
  EXPECT_TRUE(saved.typingShown);
  null::Minimize(app.mainWindow, false);
  ClickButton(ViewButton::Typing);
  KeepSettings(app);
  ASSERT_TRUE(LoadSettings(saved, problems));
  EXPECT_FALSE(saved.typingShown);
}

// The normal rectangle and the maximized state survive the strip, minimizing and a
// restart; the virtual keyboard opens under the main window, then where it was put.
TEST_F(AppWindow, WindowPlacesSurviveTheStripMinimizingAndARestart) {
  platform::MoveWindowTo(app.mainWindow, 300, 200);  // the user puts it there
  const platform::Rect normal = Main().outer;
  platform::SetMaximized(app.mainWindow, true);
  Key(app.mainWindow, 0x7A);  // F11: the strip, from the normal rectangle
  ASSERT_TRUE(app.strip);
  EXPECT_FALSE(Main().maximized);
  EXPECT_EQ(Main().outer.Height(), 100);
  Key(app.mainWindow, 0x7A);
  ASSERT_FALSE(app.strip);
  EXPECT_TRUE(Main().maximized);  // maximized again
  EXPECT_EQ(Main().normal.left, normal.left);
  EXPECT_EQ(Main().normal.Width(), normal.Width());
  // Closed while minimized: the normal place and the maximized state are kept, not the
  // minimized window's place off the screen.
  null::Minimize(app.mainWindow, true);
  ASSERT_EQ(Main().outer.left, -32000);
  KeepSettings(app);
  Choices saved;
  std::vector<std::string> problems;
  ASSERT_TRUE(LoadSettings(saved, problems));
  EXPECT_EQ(saved.x, normal.left);
  EXPECT_EQ(saved.y, normal.top);
  EXPECT_TRUE(saved.maximized);

  // The virtual keyboard's first place: centred under the main window, clear of it.
  null::Minimize(app.mainWindow, false);
  platform::SetMaximized(app.mainWindow, false);
  ClickButton(ViewButton::Typing);
  ASSERT_TRUE(Typing().visible);
  EXPECT_GE(Typing().outer.top, Main().outer.bottom);
  EXPECT_EQ(Typing().outer.left + Typing().outer.Width() / 2, Main().outer.left + Main().outer.Width() / 2);
  // Put elsewhere, hidden and shown: where it was put.
  platform::MoveWindowTo(app.typingWindow, 40, 30);
  ClickButton(ViewButton::Typing);
  ClickButton(ViewButton::Typing);
  EXPECT_EQ(Typing().outer.left, 40);
  EXPECT_EQ(Typing().outer.top, 30);
  platform::MoveWindowTo(app.typingWindow, 60, 50);
  platform::SetMaximized(app.mainWindow, true);
  KeepSettings(app);

  // The next run: maximized over the same normal place, the keyboard where it was.
  StopApp(app);
  null::Reset();
  AppState next;
  ASSERT_TRUE(StartApp(next));
  EXPECT_TRUE(null::Record(next.mainWindow)->maximized);
  EXPECT_EQ(null::Record(next.mainWindow)->normal.left, normal.left);
  EXPECT_EQ(null::Record(next.mainWindow)->normal.top, normal.top);
  ASSERT_TRUE(null::Record(next.typingWindow)->visible);
  EXPECT_EQ(null::Record(next.typingWindow)->outer.left, 60);
  EXPECT_EQ(null::Record(next.typingWindow)->outer.top, 50);
  StopApp(next);
  // A kept place off every screen is not used: the first place again.
  null::Reset({0, 0, 1280, 800});
  AppState small;
  Choices offScreen;
  ASSERT_TRUE(LoadSettings(offScreen, problems));
  offScreen.typingX = 1900;
  offScreen.maximized = false;
  ASSERT_TRUE(SaveSettings(offScreen));
  ASSERT_TRUE(StartApp(small));
  const null::WindowRecord& typing = *null::Record(small.typingWindow);
  EXPECT_LE(typing.outer.right, 1280);
  // No room under or over the window on this screen: along the bottom edge, covering only
  // the bottom of the main window.
  EXPECT_EQ(typing.outer.bottom, 800);
  EXPECT_GT(typing.outer.top, null::Record(small.mainWindow)->outer.top + 300);
  StopApp(small);
  ASSERT_TRUE(StartApp(app));  // for TearDown
}

// A chord counts for the recent chords by the time the notes named it, not by how long a
// slow paint left it on screen: Em passing while Cmaj7 is let go does not count.
TEST_F(AppWindow, RecentChordsFollowTheNotesWhateverThePaintRate) {
  ClickButton(ViewButton::Typing);
  ASSERT_TRUE(Typing().visible);
  auto press = [&](int key, bool down) {  // a key with no paint after it
    null::Send(app.mainWindow, {.kind = down ? EventKind::KeyDown : EventKind::KeyUp, .key = key});
  };
  auto paint = [&] { null::PaintIfNeeded(app.mainWindow); };
  // Each frame once before, so that no paint below is a target's first (slow where a
  // backend makes its bitmaps then): the passing chord's paint must not hold it.
  for (int key : {0x44, 0x47, 0x4A, 0x41}) press(key, true);
  paint();
  press(0x41, false);
  paint();
  for (int key : {0x44, 0x47, 0x4A}) press(key, false);
  paint();
  app.choices.recentChords.clear();
  for (int key : {0x41, 0x44, 0x47, 0x4A}) press(key, true);  // A D G J: C E G B
  paint();
  ASSERT_EQ(app.stateChord, "Cmaj7");
  Advance(200);  // held longer than a passing chord
  press(0x41, false);  // C lets go first: E G B, Em, for a moment
  paint();             // a paint shows Em...
  ASSERT_EQ(app.stateChord, "Em");
  for (int key : {0x44, 0x47, 0x4A}) press(key, false);
  Advance(200);
  paint();             // ...and the next paint comes late
  EXPECT_EQ(app.choices.recentChords, std::vector<std::string>{"Cmaj7"});
  // A chord no paint showed does not count either.
  for (int key : {0x53, 0x47, 0x4A}) press(key, true);  // S G J: D G B, G/D
  Advance(200);
  for (int key : {0x53, 0x47, 0x4A}) press(key, false);
  paint();
  EXPECT_EQ(app.choices.recentChords, std::vector<std::string>{"Cmaj7"});
}

// One frame per change: a note names its chord once however many consumers read it (the
// recent chords, the web view, the paint, the screen reader); a paint with no change names
// nothing; a change of the window's state alone (the pin) keeps the music as it was.
TEST_F(AppWindow, OneAnalysisPerChangeOfTheNotes) {
  ClickButton(ViewButton::Typing);
  ASSERT_TRUE(Typing().visible);
  EngineCallCounts& calls = EngineCalls();
  for (int key : {0x41, 0x44, 0x47}) {  // A D G: C, C E, C E G, each painted
    const long before = calls.analyses;
    Key(app.mainWindow, key);
    EXPECT_EQ(calls.analyses - before, 1) << key;
  }
  EXPECT_EQ(CurrentFrame(app).symbol, "Cmaj");
  const long before = calls.analyses;
  platform::InvalidateWindow(app.mainWindow);
  Pump();
  ClickButton(ViewButton::Pin);
  ASSERT_TRUE(app.choices.pinned);
  EXPECT_EQ(calls.analyses - before, 0);
  EXPECT_EQ(CurrentFrame(app).symbol, "Cmaj");
  EXPECT_TRUE(CurrentFrame(app).pinned);
  EXPECT_NE(gRenderLog.find("Render entry\r\n  strip=0 notes=3 60 64 67"), std::string::npos);  // kept by the test
}

// The right-click menu opens from the keyboard (the Menu key, Shift+F10) below the chord or
// the focused button, and a choice is made through it; Escape leaves the typing keys.
TEST_F(AppWindow, TheRightClickMenuFromTheKeyboardAndEscapeFromTheTypingKeys) {
  const size_t before = null::MenusShown().size();
  Key(app.mainWindow, 0x5D);  // the Menu key
  ASSERT_EQ(null::MenusShown().size(), before + 1);
  const null::MenuShown& menu = null::MenusShown().back();
  EXPECT_TRUE(menu.fromKeyboard);
  ASSERT_FALSE(menu.items.empty());
  EXPECT_EQ(menu.items.front().label, "Copy chord");
  // Actions apart from choices, each kind in a submenu of its own.
  std::vector<std::string> submenus;
  for (const platform::MenuItem& i : menu.tree)
    if (i.kind == platform::MenuItemKind::Submenu) submenus.push_back(i.label);
  EXPECT_EQ(submenus, (std::vector<std::string>{"Copy", "Names", "Numerals", "Display", "Sound", "Sound input", "Web view"}));
  // Actions, settings that are on or off, and single choices, each read as what it is.
  const auto item = [&](const std::string& label) {
    for (const platform::MenuItem& i : menu.items)
      if (i.label == label) return i;
    ADD_FAILURE() << "no item " << label;
    return platform::MenuItem{};
  };
  EXPECT_EQ(item("Copy chord").kind, platform::MenuItemKind::Action);
  EXPECT_EQ(item("Steady names").kind, platform::MenuItemKind::Toggle);
  EXPECT_EQ(item("Middle C: C3").kind, platform::MenuItemKind::Choice);
  EXPECT_TRUE(item("Middle C: C3").checked);
  EXPECT_EQ(item("Middle C: C4").group, item("Middle C: C3").group);
  EXPECT_NE(item("Middle C: C4").group, item("Chord symbols: Jazz").group);
  EXPECT_EQ(menu.start, 0u);  // a menu of many choices starts at its first item
  null::AnswerNextMenu(12);  // Chord symbols: Jazz
  Key(app.mainWindow, 0x79, true, false, true);  // Shift+F10
  EXPECT_EQ(app.choices.names.chords, ChordStyle::Jazz);
  EXPECT_TRUE(null::MenusShown().back().fromKeyboard);
  ClickButton(ViewButton::Typing);
  ASSERT_TRUE(Typing().visible);
  Key(app.mainWindow, 0x1B);  // Escape
  EXPECT_FALSE(Typing().visible);
}

// The keys of the main window and the caps of the virtual keyboard play while the left
// button holds them; a drag plays the keys it passes over.
TEST_F(AppWindow, ClickedKeysPlayAndADragFollows) {
  auto send = [&](platform::Window* w, EventKind kind, int x, int y) {
    WindowEvent e{.kind = kind};
    e.x = x;
    e.y = y;
    null::Send(w, e);
    Pump();
  };
  // The keyboard along the bottom: 52 white keys of 920/52 DIP; C4 is the 24th.
  const float kw = 920.0f / 52;
  send(app.mainWindow, EventKind::ButtonDown, static_cast<int>(23.5f * kw), 500);
  EXPECT_EQ(CurrentNotes(app.noteState), std::set<int>{60});
  send(app.mainWindow, EventKind::PointerMove, static_cast<int>(24 * kw), 435);  // up onto C#4
  EXPECT_EQ(CurrentNotes(app.noteState), std::set<int>{61});
  send(app.mainWindow, EventKind::PointerMove, static_cast<int>(24.5f * kw), 500);  // D4
  EXPECT_EQ(CurrentNotes(app.noteState), std::set<int>{62});
  send(app.mainWindow, EventKind::PointerMove, 400, 300);  // off the keys: silence
  EXPECT_TRUE(CurrentNotes(app.noteState).empty());
  send(app.mainWindow, EventKind::PointerMove, static_cast<int>(0.5f * kw), 500);  // back on: A0
  EXPECT_EQ(CurrentNotes(app.noteState), std::set<int>{21});
  send(app.mainWindow, EventKind::ButtonUp, 0, 0);
  EXPECT_TRUE(CurrentNotes(app.noteState).empty());
  send(app.mainWindow, EventKind::PointerMove, static_cast<int>(23.5f * kw), 500);  // no button: nothing
  EXPECT_TRUE(CurrentNotes(app.noteState).empty());
  // Held while the window loses the focus: it ends.
  send(app.mainWindow, EventKind::ButtonDown, static_cast<int>(51.5f * kw), 500);
  EXPECT_EQ(CurrentNotes(app.noteState), std::set<int>{108});
  null::Send(app.mainWindow, {.kind = EventKind::FocusLost});
  EXPECT_TRUE(CurrentNotes(app.noteState).empty());
  // The header's buttons are still buttons.
  ClickButton(ViewButton::Pin);
  EXPECT_TRUE(app.choices.pinned);

  // The virtual keyboard's caps: A is the base note, W the black cap above A and S.
  ClickButton(ViewButton::Typing);
  ASSERT_TRUE(Typing().visible);
  send(app.typingWindow, EventKind::ButtonDown, 160, 130);
  EXPECT_EQ(CurrentNotes(app.noteState), std::set<int>{60});
  send(app.typingWindow, EventKind::PointerMove, 190, 70);
  EXPECT_EQ(CurrentNotes(app.noteState), std::set<int>{61});
  send(app.typingWindow, EventKind::ButtonUp, 190, 70);
  EXPECT_TRUE(CurrentNotes(app.noteState).empty());
  send(app.typingWindow, EventKind::ButtonDown, 60, 30);  // the panel, not a cap
  EXPECT_TRUE(CurrentNotes(app.noteState).empty());
  // In the strip, its keys.
  Key(app.mainWindow, 0x7A);
  ASSERT_TRUE(app.strip);
  const KeyboardBox keys = app.layout.keyboard;
  ASSERT_GT(keys.w, 0);
  const float x = keys.x + 23.5f * keys.w / 52;
  if (x >= keys.visibleX0 && x < keys.visibleX1) {
    send(app.mainWindow, EventKind::ButtonDown, static_cast<int>(x), static_cast<int>(keys.y + keys.h - 5));
    EXPECT_EQ(CurrentNotes(app.noteState), std::set<int>{60});
    send(app.mainWindow, EventKind::ButtonUp, 0, 0);
  }
  EXPECT_TRUE(CurrentNotes(app.noteState).empty());
}

// The icon buttons have tips, where the buttons are, in the window's language; the strip's too.
TEST_F(AppWindow, IconButtonsHaveTooltips) {
  std::vector<std::string> texts;
  for (const platform::Tooltip& tip : Main().tooltips) texts.push_back(tip.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Virtual keyboard (Ctrl+K)", "Strip mode (F11)", "Keep on top",
                                             "Chinese (\u4e2d\u6587)", "Check for updates"}));
  const ButtonRect pin = HeaderButton(ViewButton::Pin);
  ASSERT_EQ(Main().tooltips.size(), 5u);
  EXPECT_EQ(Main().tooltips[2].area.left, static_cast<int>(pin.x));
  EXPECT_EQ(Main().tooltips[2].area.bottom, static_cast<int>(pin.y + pin.h));
  ClickButton(ViewButton::Language);
  EXPECT_EQ(Main().tooltips[2].text, "\u7a97\u53e3\u7f6e\u9876");
  EXPECT_EQ(Main().tooltips[3].text, "\u82f1\u6587 (English)");
  Key(app.mainWindow, 0x7A);  // the strip: its four tool buttons
  ASSERT_TRUE(app.strip);
  ASSERT_EQ(Main().tooltips.size(), 4u);
  const ButtonRect strip = StripToolButton(ViewButton::Strip);
  bool found = false;
  for (const platform::Tooltip& tip : Main().tooltips)
    found = found || (tip.text == "\u6761\u5f62\u6a21\u5f0f (F11)" && tip.area.left == static_cast<int>(std::lround(strip.x)));
  EXPECT_TRUE(found);
}

// What a screen reader finds (the backends show these parts: ATK on Linux, UI Automation
// on Windows): the chord and the buttons, the focus Tab moves, presses from the keyboard
// and from the reader, and a chord said once it has stood.
TEST_F(AppWindow, ScreenReaderPartsFocusAndAnnouncements) {
  const auto names = [&] {
    std::vector<std::string> list;
    for (const platform::AccessiblePart& part : Main().accessibleParts) list.push_back(part.name);
    return list;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"no notes", "MIDI input: All Devices", "Key: Auto", "Virtual keyboard (Ctrl+K)",
                                               "Strip mode (F11)", "Keep on top", "Chinese (\u4e2d\u6587)", "Check for updates",
                                               "notes: none"}));
  ASSERT_FALSE(Main().accessibleParts.empty());
  EXPECT_TRUE(Main().accessibleParts[0].live);
  EXPECT_EQ(Main().accessibleParts[2].role, platform::AccessibleRole::MenuButton);
  EXPECT_EQ(Main().accessibleParts[5].role, platform::AccessibleRole::ToggleButton);  // Keep on top
  EXPECT_FALSE(Main().accessibleParts[5].pressed);
  ClickButton(ViewButton::Pin);
  EXPECT_TRUE(Main().accessibleParts[5].pressed);
  ClickButton(ViewButton::Pin);
  EXPECT_FALSE(Main().accessibleParts[5].pressed);
  const ButtonRect key = HeaderButton(ViewButton::KeySelector);
  EXPECT_EQ(Main().accessibleParts[2].area.left, static_cast<int>(key.x));
  // Tab goes round the buttons (Shift+Tab back); Enter opens the key menu from the keyboard.
  Key(app.mainWindow, 0x09);
  EXPECT_EQ(Main().accessibleFocus, kFirstButtonPart + static_cast<int>(ViewButton::DeviceSelector));
  Key(app.mainWindow, 0x09, true, false, true);
  EXPECT_EQ(Main().accessibleFocus, kFirstButtonPart + static_cast<int>(ViewButton::Update));
  Key(app.mainWindow, 0x09);
  Key(app.mainWindow, 0x09);
  null::AnswerNextMenu(2);  // the first key
  Key(app.mainWindow, 0x0D);
  ASSERT_FALSE(null::MenusShown().empty());
  EXPECT_TRUE(null::MenusShown().back().fromKeyboard);
  ASSERT_NE(app.choices.key, nullptr);
  const std::string keyName = "Key: " + KeyLabelText(app.choices.key, Language::English);
  EXPECT_EQ(Main().accessibleParts[2].name, keyName);
  ASSERT_FALSE(Main().announcements.empty());
  EXPECT_EQ(Main().announcements.back(), keyName);  // the focused selector's new value
  // Opened again, the key menu starts at the chosen key; its items are single choices.
  Key(app.mainWindow, 0x0D);
  const null::MenuShown& keys = null::MenusShown().back();
  ASSERT_LT(keys.start, keys.items.size());
  EXPECT_EQ(keys.items[keys.start].id, 2);
  EXPECT_TRUE(keys.items[keys.start].checked);
  for (const platform::MenuItem& i : keys.items) EXPECT_TRUE(i.id == 0 || i.kind == platform::MenuItemKind::Choice) << i.label;
  Key(app.mainWindow, 0x1B);
  EXPECT_EQ(Main().accessibleFocus, 0);
  // A reader's press is a click.
  null::Send(app.mainWindow, {.kind = EventKind::Activate, .part = kFirstButtonPart + static_cast<int>(ViewButton::Pin)});
  Pump();
  EXPECT_TRUE(app.choices.pinned);
  // Each change of the chord restarts the wait; the timer says the one that stood.
  app.choices.key = nullptr;
  Key(app.mainWindow, 0x4B, true, true);  // Ctrl+K: a toggle changed from the keyboard says so
  Key(app.mainWindow, 0x4B, false, true);
  ASSERT_FALSE(Main().announcements.empty());
  EXPECT_EQ(Main().announcements.back(), "Virtual keyboard (Ctrl+K), on");
  const size_t said = Main().announcements.size();
  for (int k : {0x41, 0x44, 0x47}) Key(app.mainWindow, k);  // C, then C E, then C E G
  EXPECT_EQ(Main().accessibleParts[0].name, "C major, root position");
  EXPECT_EQ(Main().announcements.size(), said);
  null::Send(app.mainWindow, {.kind = EventKind::Timer, .timerId = kTimerSpokenChord});
  ASSERT_EQ(Main().announcements.size(), said + 1);
  EXPECT_EQ(Main().announcements.back(), "C major, root position");
  null::Send(app.mainWindow, {.kind = EventKind::Timer, .timerId = kTimerSpokenChord});
  EXPECT_EQ(Main().announcements.size(), said + 1);  // said once
  // Silence is named, not said; the strip has its own buttons.
  for (int k : {0x41, 0x44, 0x47}) Key(app.mainWindow, k, false);
  null::Send(app.mainWindow, {.kind = EventKind::Timer, .timerId = kTimerSpokenChord});
  EXPECT_EQ(Main().accessibleParts[0].name, "no notes");
  EXPECT_EQ(Main().announcements.size(), said + 1);
  Key(app.mainWindow, 0x7A);
  ASSERT_TRUE(app.strip);
  // The recent chords are a part of their own below the chord (in the normal window).
  Key(app.mainWindow, 0x7A);
  ASSERT_FALSE(app.strip);
  app.choices.recentChords = {"Cmaj", "G7"};
  platform::InvalidateWindow(app.mainWindow);
  Pump();
  bool recent = false;
  for (const platform::AccessiblePart& part : Main().accessibleParts)
    recent = recent || (part.id == kRecentPart && part.name == "Recent chords: Cmaj, G7");
  EXPECT_TRUE(recent);
  Key(app.mainWindow, 0x7A);
  ASSERT_TRUE(app.strip);
  // The chord, four tool buttons, the notes, and the key and device its boxes show.
  ASSERT_EQ(Main().accessibleParts.size(), 8u);
  EXPECT_EQ(Main().accessibleParts[6].name, "Key: Auto");
  EXPECT_EQ(Main().accessibleParts[7].name, "MIDI input: All Devices");
  EXPECT_EQ(Main().accessibleParts[7].role, platform::AccessibleRole::Label);
}

// The built-in sound through a backend of the test's own: the typed notes go out as note
// messages on a piano, a keyboard's only with "Sound: all inputs", nothing is left
// sounding, and a synthesizer that cannot open leaves the menu saying so.
struct FakeSound {
  static inline std::vector<std::uint32_t> sent;
  static inline bool opens = true;
  static inline int closes = 0;
  static bool Open(const platform::SoundSetup& setup, std::string& why, std::string& what) {
    if (!opens) why = "no synthesizer here (" + setup.soundFont + ")";
    else what = "the test's synthesizer";
    return opens;
  }
  static void Send(std::uint32_t message) { sent.push_back(message); }
  static void Close() { ++closes; }
};
constexpr platform::SoundBackend kFakeSound = {"fake", FakeSound::Open, FakeSound::Send, FakeSound::Close};

TEST_F(AppWindow, TheBuiltInSoundPlaysTheTypedNotes) {
  platform::SetSoundBackend(&kFakeSound);
  FakeSound::sent.clear();
  FakeSound::opens = true;
  FakeSound::closes = 0;
  constexpr int kSoundItem = 24, kAllInputsItem = 25;
  const auto waitReady = [&](SoundState state) {
    for (int i = 0; i < 500 && app.soundState != state; ++i) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return app.soundState == state;
  };
  null::AnswerNextMenu(kSoundItem);
  Click(700, 150, 3);
  ASSERT_TRUE(waitReady(SoundState::Ready));
  EXPECT_EQ(FakeSound::sent, std::vector<std::uint32_t>{0xC0});  // the piano
  Key(app.mainWindow, 0x4B, true, true);  // Ctrl+K
  Key(app.mainWindow, 0x4B, false, true);
  for (int key : {0x41, 0x44}) Key(app.mainWindow, key);  // C, E
  Key(app.mainWindow, 0x41, false);
  EXPECT_EQ(FakeSound::sent, (std::vector<std::uint32_t>{0xC0, 0x603C90, 0x604090, 0x3C80}));
  // A keyboard's notes are its own sound until all inputs are chosen.
  app.noteState.sources[4242];
  ApplyMidiMessage(app.noteState, 0x644890, 4242);  // note on 72
  EXPECT_EQ(FakeSound::sent.size(), 4u);
  null::AnswerNextMenu(kAllInputsItem);
  Click(700, 150, 3);
  EXPECT_EQ(FakeSound::sent.back(), 0x604890u);
  // Off: what sounds ends, and the synthesizer closes.
  null::AnswerNextMenu(kSoundItem);
  Click(700, 150, 3);
  EXPECT_FALSE(app.choices.sound);
  const std::vector<std::uint32_t> last(FakeSound::sent.end() - 3, FakeSound::sent.end());
  EXPECT_EQ(last, (std::vector<std::uint32_t>{0x4080, 0x4880, 0x7BB0}));
  EXPECT_GE(FakeSound::closes, 1);
  const auto shown = [](const std::string& label) {
    for (const platform::MenuItem& item : null::MenusShown().back().items)
      if (item.label == label) return item;
    ADD_FAILURE() << "no item " << label;
    return platform::MenuItem{};
  };
  EXPECT_TRUE(shown("Sound: all inputs").checked);  // all inputs, shown before the last choice
  // One that cannot open: the menu says so.
  FakeSound::opens = false;
  app.choices.soundFont = "piano.sf2";
  null::AnswerNextMenu(kSoundItem);
  Click(700, 150, 3);
  ASSERT_TRUE(waitReady(SoundState::Unavailable));
  null::AnswerNextMenu(0);
  Click(700, 150, 3);
  EXPECT_TRUE(shown("Sound unavailable").checked);
  platform::SetSoundBackend(nullptr);
}

TEST_F(AppWindow, TypingKeysCopyAndTheChordMenu) {
  Key(app.mainWindow, 0x4B, true, true);  // Ctrl+K
  ASSERT_TRUE(Typing().visible);
  Key(app.mainWindow, 0x4B, false, true);
  for (int key : {0x41, 0x44, 0x47}) Key(app.mainWindow, key);  // A D G
  EXPECT_EQ(CurrentNotes(app.noteState), (std::set<int>{60, 64, 67}));
  Key(app.mainWindow, 0x43, true, true);  // Ctrl+C
  EXPECT_EQ(null::ClipboardText(), "Cmaj");
  Key(app.mainWindow, 0x43, true, true, true);  // Ctrl+Shift+C
  EXPECT_EQ(null::ClipboardText(), "C3 E3 G3");
  // Another program holding the clipboard: nothing is copied, and a box says so.
  null::SetClipboardBusy(true);
  const size_t boxes = null::BoxesShown().size();
  Key(app.mainWindow, 0x43, true, true);
  EXPECT_EQ(null::ClipboardText(), "C3 E3 G3");
  ASSERT_EQ(null::BoxesShown().size(), boxes + 1);
  EXPECT_EQ(null::BoxesShown().back().body, UiText(Language::English, Text::CopyFailed));
  null::SetClipboardBusy(false);
  // A key already down plays once; Tab holds the notes after their keys come up.
  Key(app.mainWindow, 0x41);
  Key(app.mainWindow, 0x09);
  for (int key : {0x41, 0x44, 0x47}) Key(app.mainWindow, key, false);
  EXPECT_EQ(CurrentNotes(app.noteState), (std::set<int>{60, 64, 67}));
  EXPECT_TRUE(IsSustainActive(app.noteState));
  Key(app.mainWindow, 0x09, false);
  EXPECT_TRUE(CurrentNotes(app.noteState).empty());
  // Ctrl+Shift+K silences everything.
  Key(app.mainWindow, 0x4A);
  EXPECT_EQ(CurrentNotes(app.noteState), std::set<int>{71});
  Key(app.mainWindow, 0x4B, true, true, true);
  EXPECT_TRUE(CurrentNotes(app.noteState).empty());
  Key(app.mainWindow, 0x4A, false);

  // The right button's menu: middle C as C4.
  null::AnswerNextMenu(5);
  Click(700, 150, 3);
  ASSERT_FALSE(null::MenusShown().empty());
  EXPECT_EQ(null::MenusShown().back().items[0].label, "Copy chord");
  EXPECT_EQ(app.choices.middleC, 4);
  // Losing the focus ends the notes of held keys.
  Key(app.mainWindow, 0x41);
  EXPECT_EQ(CurrentNotes(app.noteState), std::set<int>{60});
  null::Send(app.mainWindow, {.kind = EventKind::FocusLost});
  Pump();
  EXPECT_TRUE(CurrentNotes(app.noteState).empty());
  // Closing the typing window hides it.
  null::Send(app.typingWindow, {.kind = EventKind::Close});
  EXPECT_FALSE(Typing().visible);
  EXPECT_FALSE(Typing().destroyed);
}

TEST_F(AppWindow, TheUpdateCheckAnswersInTimeAndDropsALateReply) {
  // A check under way (as StartUpdateCheck leaves it) whose deadline passes: the failure
  // box at once; its reply, coming later, shows nothing.
  app.updateCheckRunning = true;
  app.updateCheck = 7;
  const size_t boxes = null::BoxesShown().size();
  WindowEvent deadline{.kind = EventKind::Timer};
  deadline.timerId = kTimerUpdateDeadline;
  null::Send(app.mainWindow, deadline);
  Pump();
  ASSERT_EQ(null::BoxesShown().size(), boxes + 1);
  EXPECT_EQ(null::BoxesShown().back().role, "veltrano-update-failed");
  EXPECT_FALSE(app.updateCheckRunning);
  auto* late = new UpdateCheckResult;
  late->check = 7;
  late->ok = true;
  late->latestVersion = "9.0";
  late->newer = true;
  UpdateCheckDone(&app, late);
  EXPECT_EQ(null::BoxesShown().size(), boxes + 1);
  // A reply in time shows its box, and a deadline after it shows nothing more.
  app.updateCheckRunning = true;
  app.updateCheck = 8;
  auto* current = new UpdateCheckResult;
  current->check = 8;
  current->ok = true;
  current->latestVersion = "0.1";
  UpdateCheckDone(&app, current);
  ASSERT_EQ(null::BoxesShown().size(), boxes + 2);
  EXPECT_EQ(null::BoxesShown().back().role, "veltrano-update-current");
  null::Send(app.mainWindow, deadline);
  Pump();
  EXPECT_EQ(null::BoxesShown().size(), boxes + 2);
}

TEST_F(AppWindow, TwoInstancesKeepEachOthersChoices) {
  // Another instance wrote middle C as C4 and a pin after this one started.
  Choices other;
  std::vector<std::string> problems;
  ASSERT_TRUE(LoadSettings(other, problems) || true);
  other.middleC = 4;
  other.pinned = true;
  ASSERT_TRUE(SaveSettings(other));
  // This one changes the language: the file keeps the other's choices and takes this one.
  ClickButton(ViewButton::Language);
  KeepSettings(app);
  Choices saved;
  ASSERT_TRUE(LoadSettings(saved, problems));
  EXPECT_EQ(saved.language, Language::Chinese);
  EXPECT_EQ(saved.middleC, 4);
  EXPECT_TRUE(saved.pinned);
  EXPECT_EQ(app.choices.middleC, 3);  // nothing is taken back into the running instance
  // No temporary file is left beside it.
  for (const auto& entry : std::filesystem::directory_iterator(config))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(AppWindow, NumeralsWithInversionFigures) {
  Key(app.mainWindow, 0x4B, true, true);  // Ctrl+K: the typing keys
  Key(app.mainWindow, 0x4B, false, true);
  app.choices.key = FindKey("C");
  for (int key : {0x44, 0x47, 0x4B}) Key(app.mainWindow, key);  // D G K: E G C
  EXPECT_EQ(CurrentFrame(app).numeral, "I");
  null::AnswerNextMenu(9);  // Numerals: with inversion figures
  Click(700, 150, 3);
  ASSERT_TRUE(app.choices.numeralFigures);
  const std::vector<platform::MenuItem>& items = null::MenusShown().back().items;
  EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const platform::MenuItem& item) {
    return item.id == 9 && item.label == "Numerals: with inversion figures" && !item.checked;
  }));
  EXPECT_EQ(CurrentFrame(app).numeral, "I6");
  for (int key : {0x44, 0x47, 0x4B}) Key(app.mainWindow, key, false);
  KeepSettings(app);
  std::vector<std::string> problems;
  Choices saved;
  ASSERT_TRUE(LoadSettings(saved, problems));
  EXPECT_TRUE(saved.numeralFigures);
  EXPECT_FALSE(Choices{}.numeralFigures);
}

TEST_F(AppWindow, ChordStylesNoteNamesAndInstrumentsFromTheMenu) {
  Key(app.mainWindow, 0x4B, true, true);  // Ctrl+K: the typing keys
  Key(app.mainWindow, 0x4B, false, true);
  app.choices.recentChords = {"Bbmaj7/D", "Cmaj"};
  for (int key : {0x44, 0x47, 0x4A, 0x4C}) Key(app.mainWindow, key);  // D G J L: E G B D
  EXPECT_EQ(CurrentFrame(app).symbol, "Em7");
  null::AnswerNextMenu(12);  // Chord symbols: Jazz
  Click(700, 150, 3);
  null::AnswerNextMenu(14);  // Note names: German
  Click(700, 150, 3);
  EXPECT_EQ(app.choices.names, (NameStyle{ChordStyle::Jazz, NoteNaming::German}));
  const ViewFrame frame = CurrentFrame(app);
  EXPECT_EQ(frame.symbol, "E\u22127");
  ASSERT_EQ(frame.spelled.size(), 4u);
  EXPECT_EQ(frame.spelled[2].shown, "H");
  EXPECT_EQ(frame.spelled[2].name, "B");  // the staff still places a B
  EXPECT_EQ(frame.recentChords, (std::vector<std::string>{"B\u03947/D", "C"}));
  EXPECT_EQ(NamedSymbol(frame), "Em7");  // what the recent chords keep
  // The menu marks the choices.
  const std::vector<platform::MenuItem>& items = null::MenusShown().back().items;
  const auto checked = [&](int id) {
    return std::any_of(items.begin(), items.end(), [&](const platform::MenuItem& item) { return item.id == id && item.checked; });
  };
  EXPECT_TRUE(checked(12) && checked(13) && !checked(14));  // shown before the second choice
  // Names for a B-flat instrument: E G B D is written F# A C# E (with no key a black root
  // reads sharp where its flat name would need a double flat: Gbm7 is Gb Bbb Db Fb).
  null::AnswerNextMenu(17);
  Click(700, 150, 3);
  EXPECT_EQ(app.choices.transposition, Transposition::Bb);
  EXPECT_EQ(CurrentFrame(app).symbol, "F#\u22127");
  EXPECT_EQ(CurrentFrame(app).transposeMark, "B\u266d");
  for (int key : {0x44, 0x47, 0x4A, 0x4C}) Key(app.mainWindow, key, false);
  KeepSettings(app);
  std::vector<std::string> problems;
  Choices saved;
  ASSERT_TRUE(LoadSettings(saved, problems));
  EXPECT_EQ(saved.names, app.choices.names);
  EXPECT_EQ(saved.transposition, Transposition::Bb);
}

// The theme follows the desktop's preference unless one is chosen.
TEST_F(AppWindow, TheThemeFollowsTheDesktopUnlessChosen) {
  EXPECT_EQ(CurrentFrame(app).theme, Theme::Light);
  null::SetPrefersDark(true);
  EXPECT_EQ(CurrentFrame(app).theme, Theme::Dark);
  null::AnswerNextMenu(21);  // Theme: light
  Click(700, 150, 3);
  EXPECT_EQ(app.choices.theme, ThemeChoice::Light);
  EXPECT_EQ(CurrentFrame(app).theme, Theme::Light);
  null::SetPrefersDark(false);
  null::AnswerNextMenu(22);  // Theme: dark
  Click(700, 150, 3);
  EXPECT_EQ(CurrentFrame(app).theme, Theme::Dark);
  KeepSettings(app);
  std::vector<std::string> problems;
  Choices saved;
  ASSERT_TRUE(LoadSettings(saved, problems));
  EXPECT_EQ(saved.theme, ThemeChoice::Dark);
  EXPECT_EQ(Choices{}.theme, ThemeChoice::Desktop);
  // The desktop's high contrast holds over any chosen theme, while it is on, and is not saved.
  null::SetHighContrast(platform::HighContrast::Light);
  EXPECT_EQ(CurrentFrame(app).theme, Theme::HighContrastLight);
  null::SetHighContrast(platform::HighContrast::Dark);
  EXPECT_EQ(CurrentFrame(app).theme, Theme::HighContrastDark);
  null::SetHighContrast(platform::HighContrast::Off);
  EXPECT_EQ(CurrentFrame(app).theme, Theme::Dark);
  EXPECT_EQ(app.choices.theme, ThemeChoice::Dark);
}

// F1: how to play and the keys, in a box in the interface's language.
TEST_F(AppWindow, F1ShowsHowToPlay) {
  Key(app.mainWindow, 0x70);
  ASSERT_EQ(null::BoxesShown().size(), 1u);
  EXPECT_EQ(null::BoxesShown()[0].title, "Veltrano help");
  EXPECT_EQ(null::BoxesShown()[0].role, "veltrano-help");
  for (const char* part : {"Ctrl+K", "A S D F G H J K", "Shift+F10", "F11", "DAW"})
    EXPECT_NE(null::BoxesShown()[0].body.find(part), std::string::npos) << part;
  app.choices.language = Language::Chinese;
  Key(app.mainWindow, 0x70);
  ASSERT_EQ(null::BoxesShown().size(), 2u);
  EXPECT_EQ(null::BoxesShown()[1].title, "Veltrano \u5e2e\u52a9");
  EXPECT_NE(null::BoxesShown()[1].body.find("Ctrl+K"), std::string::npos);
}

TEST_F(AppWindow, SteadyNamesAndTheLastChord) {
  Key(app.mainWindow, 0x4B, true, true);  // Ctrl+K: the typing keys
  Key(app.mainWindow, 0x4B, false, true);
  null::AnswerNextMenu(6);  // Steady names
  Click(700, 150, 3);
  ASSERT_TRUE(app.choices.steadyNames);
  const auto timerRuns = [&] {
    const std::vector<int>& timers = null::Record(app.mainWindow)->timers;
    return std::find(timers.begin(), timers.end(), kTimerSteadyNames) != timers.end();
  };
  const auto timerFires = [&] {
    WindowEvent timer{.kind = EventKind::Timer};
    timer.timerId = kTimerSteadyNames;
    null::Send(app.mainWindow, timer);
    Pump();
  };
  // The first note after silence at once; the keys after it wait for the timer, and so does
  // a key less.
  Key(app.mainWindow, 0x41);  // A: C
  EXPECT_EQ(CurrentFrame(app).symbol, "C");
  EXPECT_FALSE(timerRuns());
  for (int key : {0x44, 0x47}) Key(app.mainWindow, key);  // D G: C E G
  EXPECT_EQ(CurrentFrame(app).symbol, "C");
  timerFires();
  EXPECT_EQ(CurrentFrame(app).symbol, "Cmaj");
  Key(app.mainWindow, 0x48);  // H: A
  EXPECT_EQ(CurrentFrame(app).symbol, "Cmaj");
  EXPECT_TRUE(timerRuns());
  timerFires();
  EXPECT_EQ(CurrentFrame(app).symbol, "C6");
  EXPECT_FALSE(timerRuns());
  Advance(200);  // heard as a chord
  Key(app.mainWindow, 0x48, false);
  EXPECT_EQ(CurrentFrame(app).symbol, "C6");
  timerFires();
  EXPECT_EQ(CurrentFrame(app).symbol, "Cmaj");
  Advance(200);
  // A set that is gone before its time never shows.
  Key(app.mainWindow, 0x46);  // F
  Key(app.mainWindow, 0x46, false);
  timerFires();
  EXPECT_EQ(CurrentFrame(app).symbol, "Cmaj");
  // Keep the last chord: after the keys come up one by one, C E G (the last chord heard as
  // one) stays, dimmed.
  null::AnswerNextMenu(8);
  Click(700, 150, 3);
  ASSERT_TRUE(app.choices.keepLastChord);
  for (int key : {0x41, 0x44, 0x47}) Key(app.mainWindow, key, false);
  ViewFrame shown = CurrentFrame(app);
  EXPECT_EQ(shown.symbol, "Cmaj");
  EXPECT_TRUE(shown.dimmed);
  Key(app.mainWindow, 0x4A);  // J: B, the next note
  shown = CurrentFrame(app);
  EXPECT_FALSE(shown.dimmed);
  EXPECT_EQ(shown.notes, std::set<int>{71});
  Key(app.mainWindow, 0x4A, false);
  // Both are kept in the settings; the design's immediate names are the default.
  KeepSettings(app);
  std::vector<std::string> problems;
  Choices saved;
  ASSERT_TRUE(LoadSettings(saved, problems));
  EXPECT_TRUE(saved.steadyNames);
  EXPECT_TRUE(saved.keepLastChord);
  EXPECT_FALSE(Choices{}.steadyNames);
  EXPECT_FALSE(Choices{}.keepLastChord);
}

TEST_F(AppWindow, TheFirstStartSaysHowToPlay) {
  const std::string howTo = UiText(Language::English, Text::HintFirstStart);
  EXPECT_EQ(CurrentFrame(app).hint, howTo);
  EXPECT_NE(howTo.find("Ctrl+K"), std::string::npos);
  // A note key with the virtual keyboard hidden says that it plays once the keys are shown.
  Key(app.mainWindow, 0x41);  // A
  Key(app.mainWindow, 0x41, false);
  EXPECT_TRUE(CurrentNotes(app.noteState).empty());
  EXPECT_EQ(CurrentFrame(app).hint, UiText(Language::English, Text::HintTypingKeys));
  Key(app.mainWindow, 0x4B, true, true);  // Ctrl+K: shown, and how to play again
  Key(app.mainWindow, 0x4B, false, true);
  EXPECT_EQ(CurrentFrame(app).hint, howTo);
  Key(app.mainWindow, 0x41);  // now A plays C, and the hints are gone for good
  EXPECT_EQ(CurrentNotes(app.noteState), std::set<int>{60});
  EXPECT_EQ(CurrentFrame(app).hint, "");
  Key(app.mainWindow, 0x41, false);
  Key(app.mainWindow, 0x4B, true, true);
  Key(app.mainWindow, 0x4B, false, true);
  EXPECT_EQ(CurrentFrame(app).hint, "");
}

TEST_F(AppWindow, HarmonyOnlyKeepsTheChordUnderATune) {
  Key(app.mainWindow, 0x4B, true, true);  // Ctrl+K: the typing keys
  Key(app.mainWindow, 0x4B, false, true);
  null::AnswerNextMenu(7);  // Harmony only
  Click(700, 150, 3);
  ASSERT_TRUE(app.choices.harmonyOnly);
  for (int key : {0x41, 0x44, 0x47}) Key(app.mainWindow, key);  // A D G: C E G
  EXPECT_EQ(CurrentFrame(app).symbol, "Cmaj");
  // A tune above it: C5, D5 (a ninth), F5 (no tone of C major): the name stays, and every
  // note that sounds is shown.
  for (int key : {0x4B, 0x4C, 0xDE}) {
    Key(app.mainWindow, key);
    EXPECT_EQ(CurrentFrame(app).symbol, "Cmaj") << key;
    EXPECT_EQ(CurrentFrame(app).notes.size(), 4u);
    Key(app.mainWindow, key, false);
  }
  // A new chord under the tune is named: D F A (with C5 held over it, a seventh that joins).
  Key(app.mainWindow, 0xDE);  // F5
  for (int key : {0x41, 0x44, 0x47}) Key(app.mainWindow, key, false);
  for (int key : {0x53, 0x46, 0x48}) Key(app.mainWindow, key);  // S F H: D F A
  EXPECT_EQ(CurrentFrame(app).symbol, "Dm");
  Key(app.mainWindow, 0xDE, false);
  Key(app.mainWindow, 0x4B);  // C5
  EXPECT_EQ(CurrentFrame(app).symbol, "Dm");
  // Off: the tune's notes are named with the chord again.
  null::AnswerNextMenu(7);
  Click(700, 150, 3);
  ASSERT_FALSE(app.choices.harmonyOnly);
  EXPECT_EQ(CurrentFrame(app).symbol, "Dm7");
  // Kept in the settings, off by default.
  null::AnswerNextMenu(7);
  Click(700, 150, 3);
  KeepSettings(app);
  std::vector<std::string> problems;
  Choices saved;
  ASSERT_TRUE(LoadSettings(saved, problems));
  EXPECT_TRUE(saved.harmonyOnly);
  EXPECT_FALSE(Choices{}.harmonyOnly);
  for (int key : {0x53, 0x46, 0x48, 0x4B}) Key(app.mainWindow, key, false);
}

TEST_F(AppWindow, AppMessagesFromTheDawPort) {
  ASSERT_TRUE(WaitDawStatus());
  // A note from the DAW port counts only while the port is ready.
  platform::QueueAppMessage(app.mainWindow, platform::MsgMidiShortMessage, 0x403C90, 0);
  Pump();
  EXPECT_TRUE(CurrentNotes(app.noteState).empty());
  platform::QueueAppMessage(app.mainWindow, platform::MsgDawPortStatus, 1, 0);
  platform::QueueAppMessage(app.mainWindow, platform::MsgMidiShortMessage, 0x403C90, 0);
  Pump();
  EXPECT_EQ(app.dawStatus, platform::DawStatus::Ready);
  EXPECT_EQ(CurrentNotes(app.noteState), std::set<int>{60});
  // The last sender let go: its notes end.
  platform::QueueAppMessage(app.mainWindow, platform::MsgDawPortReleased, 0, 0);
  Pump();
  EXPECT_TRUE(CurrentNotes(app.noteState).empty());
  // The facility stopped: the status box says the port could not start.
  platform::QueueAppMessage(app.mainWindow, platform::MsgDawPortStatus, 3, 0x80070020);
  Pump();
  EXPECT_EQ(app.dawStatus, platform::DawStatus::Failed);
  EXPECT_EQ(DawStatusBody(app, Language::English).rfind("The DAW playback port could not start.", 0), 0u);
}

TEST_F(AppWindow, StartupTimeoutAndDpiChange) {
  // The status has not come yet when the timer fires.
  app.dawStatus = platform::DawStatus::Starting;
  WindowEvent timer{.kind = EventKind::Timer};
  timer.timerId = 1;
  null::Send(app.mainWindow, timer);
  EXPECT_EQ(app.dawStatus, platform::DawStatus::Failed);
  // A DPI change takes the suggested rectangle.
  WindowEvent dpi{.kind = EventKind::DpiChanged};
  dpi.dpi = 144;
  dpi.suggested = {100, 100, 100 + 1380, 100 + 780};
  null::Send(app.mainWindow, dpi);
  EXPECT_EQ(Main().outer.left, 100);
  EXPECT_EQ(Main().outer.Width(), 1380);
  // Closing the main window ends the loop.
  null::Send(app.mainWindow, {.kind = EventKind::Close});
  EXPECT_TRUE(Main().destroyed);
  EXPECT_EQ(null::QuitCode(), 0);
}

}  // namespace
}  // namespace veltrano
