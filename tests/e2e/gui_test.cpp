// The interactive program in a real X server (Xvfb + openbox), driven by xdotool.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "tests/e2e/gui_session.h"

namespace veltrano {
namespace {

using test::Desktop;
using test::Geometry;
using test::Png;
using test::RunningApp;

bool IsAccent(std::uint32_t pixel) {
  const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return std::abs(r - 204) <= 3 && std::abs(g - 51) <= 3 && std::abs(b - 36) <= 3;
}

int Differences(const Png& a, const Png& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

struct Gui : ::testing::Test {
  Desktop desktop;
  void SetUp() override { ASSERT_TRUE(desktop.Ready()) << "no X server for the test"; }
};

TEST_F(Gui, StartupGeometryFirstPaintAndExit) {
  RunningApp app(desktop);
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(app.WaitTrace("startup: "));
  EXPECT_NE(app.Trace().find("startup: primary=1 windowDpi=96 client=920x520\n"), std::string::npos) << app.Trace();
  const Geometry g = app.WindowGeometry(app.WindowId("^Veltrano$"));
  EXPECT_EQ(g.width, 920);
  EXPECT_EQ(g.height, 520);
  EXPECT_NEAR(g.x + g.width / 2, 960, 12);  // centred on the work area
  EXPECT_NE(app.RenderLog().find("Render entry\r\n  strip=0 notes=0\r\n  AnalyzeChord done\r\n"), std::string::npos);
  // The typing window exists but stays hidden.
  EXPECT_TRUE(desktop.X({"xdotool", "search", "--onlyvisible", "--name", "Virtual Keyboard"}).out.empty());
  // Closing the main window ends the program with exit code 0.
  desktop.X({"wmctrl", "-c", "Veltrano", "-F"});
  EXPECT_EQ(app.Exit(5000), 0);
}

// The right-click menu opens from the keyboard, with Shift+F10 and with the Menu key, and
// a setting is chosen through it: from Copy (selected), Down to Display (Names and
// Numerals before it), Right into it (Middle C: C3), Down to "Middle C: C4".
TEST_F(Gui, TheRightClickMenuFromTheKeyboard) {
  RunningApp app(desktop);
  ASSERT_TRUE(app.started) << app.Output();
  app.Key("shift+F10");
  ASSERT_TRUE(app.WaitPopupMenu()) << app.Trace();
  app.Key("Escape");
  ASSERT_TRUE(app.WaitPopupMenu(false));
  app.Key("Menu");
  ASSERT_TRUE(app.WaitPopupMenu()) << app.Trace();
  app.Key("Down Down Down Right Down Return");
  ASSERT_TRUE(app.WaitPopupMenu(false));
  EXPECT_TRUE(test::WaitFor([&] { return test::ReadFile(app.dir.File("config/settings.json")).find("\"middleC\": \"C4\"") != std::string::npos; }, 5000))
      << test::ReadFile(app.dir.File("config/settings.json"));
}

TEST_F(Gui, DoubleScaleDoublesThePixels) {
  RunningApp app(desktop, {"GDK_SCALE=2"});
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(app.WaitTrace("startup: "));
  EXPECT_NE(app.Trace().find("startup: primary=1 windowDpi=192 client=1840x1040\n"), std::string::npos) << app.Trace();
  const Geometry g = app.WindowGeometry(app.WindowId("^Veltrano$"));
  EXPECT_EQ(g.width, 1840);
  EXPECT_EQ(g.height, 1040);
  // The header is 82 DIP high: 164 pixels (polled: the first frame may still be on its way).
  EXPECT_TRUE(test::WaitFor([&] {
    Png png(desktop.Screenshot(app.dir.File("scale2.png")));
    return png && (png.At(g.x + 10, g.y + 150) & 0xFF) < 0x30u && (png.At(g.x + 10, g.y + 170) & 0xFF) > 0xF0u;
  }, 5000));
}

// The desktop prefers dark colours (GTK's preference, from a settings file of its own, and
// no colour scheme in memory-backed settings): the window is drawn from the dark palette.
TEST_F(Gui, TheDesktopsDarkPreference) {
  test::TempDir home;
  std::filesystem::create_directories(home.path + "/gtk-3.0");
  std::ofstream(home.path + "/gtk-3.0/settings.ini") << "[Settings]\ngtk-application-prefer-dark-theme=1\n";
  RunningApp app(desktop, {"XDG_CONFIG_HOME=" + home.path, "GSETTINGS_BACKEND=memory"});
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(app.WaitTrace("startup: "));
  const Geometry g = app.WindowGeometry(app.WindowId("^Veltrano$"));
  // Below the header, the window's background: dark where the light palette is nearly white.
  EXPECT_TRUE(test::WaitFor([&] {
    Png png(desktop.Screenshot(app.dir.File("dark.png")));
    return png && (png.At(g.x + 10, g.y + 150) & 0xFF) < 0x30u;
  }, 5000));
}

// GTK's high-contrast themes, from the settings file and from GTK_THEME: the window is drawn
// from the high-contrast palettes, pure white or pure black where the light and dark ones
// are nearly so.
TEST_F(Gui, TheDesktopsHighContrast) {
  const struct {
    const char* settings;
    const char* gtkTheme;  // GTK_THEME, or none
    std::uint32_t background;
  } themes[] = {{"gtk-theme-name=HighContrast", nullptr, 0xFFFFFFu}, {"", "HighContrastInverse", 0x000000u}};
  for (const auto& theme : themes) {
    SCOPED_TRACE(theme.settings);
    test::TempDir home;
    std::filesystem::create_directories(home.path + "/gtk-3.0");
    std::ofstream(home.path + "/gtk-3.0/settings.ini") << "[Settings]\n" << theme.settings << "\n";
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + home.path, "GSETTINGS_BACKEND=memory"};
    if (theme.gtkTheme != nullptr) env.push_back(std::string("GTK_THEME=") + theme.gtkTheme);
    RunningApp app(desktop, env);
    ASSERT_TRUE(app.started) << app.Output();
    ASSERT_TRUE(app.WaitTrace("startup: "));
    const Geometry g = app.WindowGeometry(app.WindowId("^Veltrano$"));
    std::uint32_t seen = 0;
    EXPECT_TRUE(test::WaitFor([&] {
      Png png(desktop.Screenshot(app.dir.File("contrast.png")));
      seen = png ? png.At(g.x + 10, g.y + 150) & 0xFFFFFFu : 0x123456u;
      return seen == theme.background;
    }, 5000)) << std::hex << seen;
  }
}

// A screen too small for the window at its scale: the whole layout is drawn smaller and the
// window lies inside the work area; clicks still find the buttons. The same when the window
// is made smaller by hand.
TEST(SmallScreen, TheWholeWindowFits) {
  const struct { int width, height; const char* scale; } screens[] = {{640, 480, "GDK_SCALE=1"}, {1280, 1024, "GDK_SCALE=2"}};
  for (const auto& screen : screens) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height) + " " + screen.scale);
    Desktop desktop(screen.width, screen.height);
    ASSERT_TRUE(desktop.Ready());
    RunningApp app(desktop, {screen.scale});
    ASSERT_TRUE(app.started) << app.Output();
    ASSERT_TRUE(app.WaitTrace("startup: "));
    const std::string main = app.WindowId("^Veltrano$");
    Geometry g;
    ASSERT_TRUE(test::WaitFor([&] {
      g = app.WindowGeometry(main);
      return g.width > 1 && g.x + g.width <= screen.width && g.y + g.height <= screen.height;
    }, 5000)) << g.x << "," << g.y << " " << g.width << "x" << g.height;
    EXPECT_GE(g.x, 0);
    EXPECT_GE(g.y, 0);
    EXPECT_NEAR(static_cast<double>(g.width) / g.height, 920.0 / 520, 0.01);
    EXPECT_GT(g.width, screen.width * 0.8);  // the largest scale that fits
    // The language button, at its place in the scaled layout, switches the language.
    const double scale = g.width / 920.0;
    const int renders = app.Renders();
    app.Click(static_cast<int>(864 * scale), static_cast<int>(41 * scale));
    ASSERT_TRUE(test::WaitFor([&] { return app.Renders() > renders; }, 3000)) << app.Trace();
    std::smatch m;
    const std::string trace = app.Trace();
    ASSERT_TRUE(std::regex_search(trace, m, std::regex("LBtnDown: raw=\\(\\d+,\\d+\\) scale=[0-9.]+ logical=\\((\\d+),(\\d+)\\)")));
    EXPECT_NEAR(std::stoi(m[1]), 864, 2);
    EXPECT_NEAR(std::stoi(m[2]), 41, 2);
  }
  // Made smaller by hand: half the size, half the scale.
  Desktop desktop;
  ASSERT_TRUE(desktop.Ready());
  RunningApp app(desktop);
  ASSERT_TRUE(app.started) << app.Output();
  const std::string main = app.WindowId("^Veltrano$");
  // For its first second the program re-asserts its own placement against the window
  // manager: resize after that, as a user would.
  test::Settle(1200, "for its first second the program re-asserts its own placement");
  ASSERT_TRUE(test::WaitFor([&] {
    desktop.X({"xdotool", "windowsize", main, "460", "260"});
    return app.WindowGeometry(main).width == 460;
  }, 5000));
  // The language button at scale 0.5 (clicked again should the first click come too early).
  ASSERT_TRUE(test::WaitFor([&] {
    app.Click(432, 20);
    return app.WaitTrace("logical=(864,40)", 500);
  }, 5000)) << app.Trace();
}

TEST_F(Gui, TypingKeyboardPlaysThroughTheMainWindow) {
  RunningApp app(desktop);
  ASSERT_TRUE(app.started) << app.Output();
  const std::string main = app.WindowId("^Veltrano$");
  desktop.X({"xdotool", "windowactivate", "--sync", main});
  app.Key("ctrl+k");
  ASSERT_TRUE(app.WaitTrace("ToggleTyping: show at "));
  const std::smatch m = [&] {
    std::smatch match;
    static std::string trace;
    trace = app.Trace();
    std::regex_search(trace, match, std::regex("ToggleTyping: show at (-?\\d+),(-?\\d+) size (\\d+)x(\\d+) topmost=0\n"));
    return match;
  }();
  ASSERT_EQ(m.size(), 5u) << app.Trace();
  const std::string typing = app.WindowId("^Virtual Keyboard - Veltrano$");
  ASSERT_FALSE(typing.empty());
  ASSERT_TRUE(test::WaitFor([&] { return app.WindowGeometry(typing).width == 608; }, 3000));
  const Geometry mainGeometry = app.WindowGeometry(main);
  const Geometry t = app.WindowGeometry(typing);
  // Centred under the main window, clear of it (frames between).
  EXPECT_NEAR(t.x + t.width / 2, mainGeometry.x + mainGeometry.width / 2, 8);
  EXPECT_GT(t.y, mainGeometry.y + mainGeometry.height + 8) << app.Trace();
  EXPECT_LT(t.y, mainGeometry.y + mainGeometry.height + 80) << app.Trace();
  EXPECT_EQ(desktop.X({"xdotool", "getactivewindow"}).out, main + "\n");  // the focus stays

  // a d g play C E G; the screenshot shows Cmaj with C E G lit on the keyboard.
  desktop.X({"xdotool", "keydown", "a", "keydown", "d", "keydown", "g"});
  ASSERT_TRUE(app.WaitRender("  strip=0 notes=3 60 64 67\r\n"));
  test::Settle(300, "the frame that wrote the log reaches the screen");
  Png shot(desktop.Screenshot(app.dir.File("cmaj.png")));
  ASSERT_TRUE(shot);
  EXPECT_TRUE(IsAccent(shot.At(mainGeometry.x + 100, mainGeometry.y + 140)));  // the root's chip
  const Geometry caps = app.WindowGeometry(typing);
  for (int cap : {0, 2, 4}) EXPECT_TRUE(IsAccent(shot.At(caps.x + 146 + 38 * cap + 17, caps.y + 140))) << cap;  // A D G
  EXPECT_FALSE(IsAccent(shot.At(caps.x + 146 + 38 * 1 + 17, caps.y + 140)));  // S
  desktop.X({"xdotool", "keyup", "a", "keyup", "d", "keyup", "g"});
  ASSERT_TRUE(app.WaitRender("  strip=0 notes=0\r\n"));

  // A key already down plays once: a second press without a release changes nothing.
  desktop.X({"xdotool", "keydown", "a"});
  ASSERT_TRUE(app.WaitRender("notes=1 60\r\n"));
  test::Settle(300, "the renders of the first press are done");
  const int before = app.Renders();
  desktop.X({"xdotool", "keydown", "a"});
  test::Settle(400, "a second press would have rendered by now");
  EXPECT_EQ(app.Renders(), before);
  desktop.X({"xdotool", "keyup", "a"});

  // Tab sustains; Z moves the octave down.
  desktop.X({"xdotool", "keydown", "Tab", "key", "a"});
  test::Settle(300, "the release of a has been handled: the pedal holds the note");
  EXPECT_NE(app.RenderLog().rfind("notes=1 60\r\n"), std::string::npos);
  const std::string tail = app.RenderLog().substr(app.RenderLog().size() - 60);
  EXPECT_NE(tail.find("notes=1 60"), std::string::npos) << tail;
  desktop.X({"xdotool", "keyup", "Tab"});
  ASSERT_TRUE(test::WaitFor([&] {
    const std::string log = app.RenderLog();
    return log.size() > 40 && log.substr(log.size() - 40).find("notes=0\r\n") != std::string::npos;
  }, 3000));
  app.Key("z a");
  EXPECT_TRUE(app.WaitRender("notes=1 48\r\n"));

  // Ctrl+Shift+K clears what is held.
  desktop.X({"xdotool", "keydown", "s"});
  ASSERT_TRUE(app.WaitRender("notes=1 50\r\n"));
  app.Key("ctrl+shift+k");
  ASSERT_TRUE(test::WaitFor([&] {
    const std::string log = app.RenderLog();
    return log.substr(log.size() - 40).find("notes=0\r\n") != std::string::npos;
  }, 3000));
  desktop.X({"xdotool", "keyup", "s"});

  // Closing the typing window hides it and releases its notes.
  desktop.X({"xdotool", "keydown", "d"});
  ASSERT_TRUE(app.WaitRender("notes=1 52\r\n"));
  desktop.X({"wmctrl", "-c", "Virtual Keyboard - Veltrano", "-F"});
  ASSERT_TRUE(test::WaitFor([&] {
    return desktop.X({"xdotool", "search", "--onlyvisible", "--name", "Virtual Keyboard"}).out.empty();
  }, 3000));
  ASSERT_TRUE(test::WaitFor([&] {
    const std::string log = app.RenderLog();
    return log.substr(log.size() - 40).find("notes=0\r\n") != std::string::npos;
  }, 3000));
  desktop.X({"xdotool", "keyup", "d"});
  EXPECT_NE(app.WindowId("^Veltrano$"), "");  // still running
}

// The mouse plays the keys: a press on C4 sounds it, a drag to D4 moves the note there,
// the release ends it; the virtual keyboard's caps too.
TEST_F(Gui, ClickedKeysPlayAndADragFollows) {
  RunningApp app(desktop);
  ASSERT_TRUE(app.started) << app.Output();
  const std::string main = app.WindowId("^Veltrano$");
  const double kw = 920.0 / 52;
  auto at = [&](double x, int y) { return std::vector<std::string>{"mousemove", "--window", main, std::to_string(static_cast<int>(x)), std::to_string(y)}; };
  auto x = [&](std::vector<std::string> args, const char* then) {
    args.insert(args.begin(), "xdotool");
    if (then != nullptr) {
      args.push_back(then);
      args.push_back("1");
    }
    desktop.X(args);
  };
  x(at(23.5 * kw, 500), "mousedown");
  ASSERT_TRUE(app.WaitRender("notes=1 60\r\n")) << app.RenderLog().substr(app.RenderLog().size() > 300 ? app.RenderLog().size() - 300 : 0);
  x(at(24.5 * kw, 500), nullptr);
  EXPECT_TRUE(app.WaitRender("notes=1 62\r\n"));
  x(at(24.5 * kw, 500), "mouseup");
  EXPECT_TRUE(app.WaitNotes("notes=0", 3000)) << app.LastNotes();
  ASSERT_TRUE(app.ShowTyping());
  const std::string typing = app.WindowId("^Virtual Keyboard - Veltrano$");
  desktop.X({"xdotool", "mousemove", "--window", typing, "160", "130", "mousedown", "1"});
  EXPECT_TRUE(app.WaitNotes("notes=1 60", 3000)) << app.LastNotes();
  desktop.X({"xdotool", "mouseup", "1"});
  EXPECT_TRUE(app.WaitNotes("notes=0", 3000)) << app.LastNotes();
}

// The typing keys go by their place: with a French (AZERTY) layout, the key that says Q
// sits where A is on a US keyboard and plays C; Ctrl+K still goes by its letter.
TEST_F(Gui, TypingKeysFollowTheirPlaceOnOtherLayouts) {
  RunningApp app(desktop);
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_EQ(desktop.X({"setxkbmap", "fr"}).exitCode, 0);
  ASSERT_TRUE(app.ShowTyping());
  desktop.X({"xdotool", "keydown", "q"});
  EXPECT_TRUE(app.WaitRender("notes=1 60\r\n")) << app.LastNotes();
  desktop.X({"xdotool", "keyup", "q"});
  EXPECT_TRUE(app.WaitNotes("notes=0", 3000)) << app.LastNotes();
  desktop.X({"xdotool", "keydown", "m"});  // where ; is on a US keyboard: E, 16 semitones up
  EXPECT_TRUE(app.WaitRender("notes=1 76\r\n")) << app.LastNotes();
  desktop.X({"xdotool", "keyup", "m"});
  EXPECT_TRUE(app.WaitNotes("notes=0", 3000)) << app.LastNotes();
}

// Resting the pointer on an icon button shows its tip.
TEST_F(Gui, IconButtonsShowTheirTips) {
  RunningApp app(desktop);
  ASSERT_TRUE(app.started) << app.Output();
  const std::string main = app.WindowId("^Veltrano$");
  auto tipShown = [&] {
    std::istringstream lines(desktop.X({"xwininfo", "-root", "-children"}).out);
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find("0x");
      if (at == std::string::npos) continue;
      const std::string id = line.substr(at, line.find(' ', at) - at);
      if (desktop.X({"xprop", "-id", id, "_NET_WM_WINDOW_TYPE"}).out.find("TOOLTIP") != std::string::npos &&
          desktop.X({"xwininfo", "-id", id}).out.find("IsViewable") != std::string::npos)
        return true;
    }
    return false;
  };
  EXPECT_FALSE(tipShown());
  // Moved onto the pin, then a little within it, as a hand does.
  desktop.X({"xdotool", "mousemove", "--window", main, "818", "40"});
  desktop.X({"xdotool", "mousemove", "--window", main, "820", "41"});
  EXPECT_TRUE(test::WaitFor(tipShown, 5000));
}

// A typing key held while another window takes the focus: its release goes elsewhere, so
// the note (and the Tab pedal) end at the focus loss, and the next press plays at once.
TEST_F(Gui, TypingNotesEndWhenTheFocusGoes) {
  RunningApp app(desktop);
  ASSERT_TRUE(app.started) << app.Output();
  const std::string main = app.WindowId("^Veltrano$");
  ASSERT_TRUE(app.ShowTyping());
  const int other = test::Spawn({"xmessage", "-name", "other", "-geometry", "+0+0", "other window"},
                                {"DISPLAY=" + desktop.display});
  ASSERT_TRUE(test::WaitFor([&] { return !app.WindowId("^other$").empty(); }, 5000));
  const std::string otherId = app.WindowId("^other$");
  for (const char* keys : {"a", "Tab a"}) {
    SCOPED_TRACE(keys);
    desktop.X({"xdotool", "windowactivate", "--sync", main});
    std::vector<std::string> down = {"xdotool"};
    std::istringstream in(keys);
    for (std::string key; in >> key;) down.insert(down.end(), {"keydown", key});
    desktop.X(down);
    ASSERT_TRUE(app.WaitRender("notes=1 60\r\n"));
    desktop.X({"xdotool", "windowactivate", "--sync", otherId});
    EXPECT_TRUE(test::WaitFor([&] {
      const std::string log = app.RenderLog();
      return log.substr(log.rfind("Render entry")).find("notes=0\r\n") != std::string::npos;
    }, 5000));
    desktop.X({"xdotool", "keyup", "a", "keyup", "Tab"});  // to the other window
    desktop.X({"xdotool", "windowactivate", "--sync", main});
    const int before = app.Renders();
    desktop.X({"xdotool", "keydown", "d"});
    ASSERT_TRUE(test::WaitFor([&] { return app.Renders() > before && app.RenderLog().rfind("notes=1 64\r\n") != std::string::npos; }, 5000))
        << app.RenderLog().substr(app.RenderLog().size() - 200);
    desktop.X({"xdotool", "keyup", "d"});
    ASSERT_TRUE(test::WaitFor([&] {
      const std::string log = app.RenderLog();
      return log.substr(log.rfind("Render entry")).find("notes=0\r\n") != std::string::npos;
    }, 5000));
  }
  test::Terminate(other);
}

// Ctrl+C and Ctrl+Shift+C copy to the clipboard (read back with xclip); the right-click
// menu picks a recent chord and middle C as C4.
// Keys that move down a popup menu to its nth item.
std::string Downs(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += i ? " Down" : "Down";
  return keys;
}

TEST_F(Gui, CopyRecentChordsAndMiddleC) {
  RunningApp app(desktop);
  ASSERT_TRUE(app.started) << app.Output();
  const std::string main = app.WindowId("^Veltrano$");
  ASSERT_TRUE(app.ShowTyping());
  auto clipboard = [&] { return desktop.X({"xclip", "-o", "-selection", "clipboard"}).out; };
  auto waitClipboard = [&](const std::string& text) { return test::WaitFor([&] { return clipboard() == text; }, 3000); };
  desktop.X({"xdotool", "keydown", "a", "keydown", "d", "keydown", "g"});  // C E G
  ASSERT_TRUE(app.WaitRender("notes=3 60 64 67\r\n"));
  app.Key("ctrl+c");
  EXPECT_TRUE(waitClipboard("Cmaj")) << clipboard();
  app.Key("ctrl+shift+c");
  EXPECT_TRUE(waitClipboard("C3 E3 G3")) << clipboard();
  test::Settle(300, "a chord shown this long counts as a recent chord");
  desktop.X({"xdotool", "keyup", "a", "keyup", "d", "keyup", "g"});
  ASSERT_TRUE(test::WaitFor([&] { return app.RenderLog().rfind("notes=0\r\n") > app.RenderLog().rfind("notes=3"); }, 3000));

  // The menu: Copy, Recent chords (Cmaj, -, Clear recent chords), -, Names, Numerals,
  // Display (Middle C: C3, C4, ...), Sound, Web view. Right-click where the typing window
  // does not cover the main window.
  desktop.X({"xdotool", "mousemove", "--window", main, "700", "150", "click", "3"});
  ASSERT_TRUE(app.WaitPopupMenu());
  app.Key("Down Down Right Return");
  EXPECT_TRUE(waitClipboard("Cmaj")) << clipboard();
  desktop.X({"xdotool", "windowactivate", "--sync", main});
  desktop.X({"xdotool", "mousemove", "--window", main, "700", "150", "click", "3"});
  ASSERT_TRUE(app.WaitPopupMenu());
  // From the top: Copy, Recent chords, Names, Numerals, Display; in it C3, C4.
  app.Key(Downs(5) + " Right Down Return");
  ASSERT_TRUE(app.WaitPopupMenu(false));
  desktop.X({"xdotool", "windowactivate", "--sync", main});
  desktop.X({"xdotool", "keydown", "h"});  // A
  ASSERT_TRUE(app.WaitRender("notes=1 69\r\n"));
  app.Key("ctrl+shift+c");
  EXPECT_TRUE(waitClipboard("A4")) << clipboard();
  desktop.X({"xdotool", "keyup", "h"});

  // Jazz symbols, then German note names: C E G B is CΔ7, its B is H. In Names (the third
  // item): Steady names, Harmony only, the three styles (Jazz the fifth), the three note
  // names (German the seventh).
  for (const std::string& keys : {Downs(3) + " Right " + Downs(4) + " Return", Downs(3) + " Right " + Downs(6) + " Return"}) {
    desktop.X({"xdotool", "mousemove", "--window", main, "700", "150", "click", "3"});
    ASSERT_TRUE(app.WaitPopupMenu());
    app.Key(keys);
    ASSERT_TRUE(app.WaitPopupMenu(false));
    desktop.X({"xdotool", "windowactivate", "--sync", main});
  }
  desktop.X({"xdotool", "keydown", "a", "keydown", "d", "keydown", "g", "keydown", "j"});
  ASSERT_TRUE(app.WaitRender("notes=4 60 64 67 71\r\n"));
  app.Key("ctrl+c");
  EXPECT_TRUE(waitClipboard("C\u03947")) << clipboard();
  app.Key("ctrl+shift+c");
  EXPECT_TRUE(waitClipboard("C4 E4 G4 H4")) << clipboard();
  desktop.X({"xdotool", "keyup", "a", "keyup", "d", "keyup", "g", "keyup", "j"});
}

// Settings as a user keeps them: choose the language and a key, quit, start again.
TEST_F(Gui, SettingsSurviveARestart) {
  test::TempDir config;
  const std::string dirEnv = "VELTRANO_CONFIG_DIR=" + config.path;
  Geometry g;
  {
    RunningApp app(desktop, {dirEnv});
    ASSERT_TRUE(app.started) << app.Output();
    const std::string main = app.WindowId("^Veltrano$");
    g = app.WindowGeometry(main);
    app.Click(860, 40);  // the language
    app.Click(620, 40);  // the key menu: Key: Auto, Key: Detect, then C# F# B E A D ...
    ASSERT_TRUE(app.WaitPopupMenu());
    app.Key("Down Down Down Down Down Down Down Down Return");
    ASSERT_TRUE(test::WaitFor([&] { return test::ReadFile(config.File("settings.json")).find("\"key\": \"D\"") != std::string::npos; }, 3000))
        << test::ReadFile(config.File("settings.json"));
    EXPECT_NE(test::ReadFile(config.File("settings.json")).find("\"language\": \"zh\""), std::string::npos);
    desktop.X({"wmctrl", "-c", "Veltrano", "-F"});
    ASSERT_EQ(app.Exit(5000), 0);
  }
  // A screenshot once the frame is on the screen: the dark header and the white title.
  auto framed = [&](const RunningApp& run, const Geometry& at, const std::string& name) {
    std::unique_ptr<Png> shot;
    test::WaitFor([&] {
      shot = std::make_unique<Png>(desktop.Screenshot(run.dir.File(name)));
      return *shot && (shot->At(at.x + 5, at.y + 5) & 0xFF) < 0x30u && (shot->At(at.x + 112, at.y + 30) & 0xFF) > 0xC0u;
    }, 8000);
    return shot;
  };
  RunningApp english(desktop);  // a first run: defaults
  ASSERT_TRUE(english.started) << english.Output();
  const std::unique_ptr<Png> before = framed(english, english.WindowGeometry(english.WindowId("^Veltrano$")), "en.png");
  desktop.X({"wmctrl", "-c", "Veltrano", "-F"});
  ASSERT_EQ(english.Exit(5000), 0);

  RunningApp again(desktop, {dirEnv});
  ASSERT_TRUE(again.started) << again.Output();
  const std::string main = again.WindowId("^Veltrano$");
  const Geometry h = again.WindowGeometry(main);
  // The device label is in Chinese again (the header differs from a first run's there).
  std::unique_ptr<Png> after;
  EXPECT_TRUE(test::WaitFor([&] {
    after = framed(again, h, "zh.png");
    return Differences(*before, *after, h.x + 378, h.y + 32, h.x + 560, h.y + 50) > 20;
  }, 8000));
  // The key is D major again: C# F G# is spelled on C# there (Db without a key).
  ASSERT_TRUE(again.ShowTyping());
  desktop.X({"xdotool", "keydown", "w", "keydown", "f", "keydown", "y"});
  ASSERT_TRUE(again.WaitRender("notes=3 61 65 68\r\n"));
  again.Key("ctrl+c");
  EXPECT_TRUE(test::WaitFor([&] { return desktop.X({"xclip", "-o", "-selection", "clipboard"}).out == "C\u266fmaj"; }, 3000))
      << desktop.X({"xclip", "-o", "-selection", "clipboard"}).out;
  desktop.X({"xdotool", "keyup", "w", "keyup", "f", "keyup", "y"});
  // The window comes back where it was.
  EXPECT_NEAR(h.x, g.x, 4);
  EXPECT_NEAR(h.y, g.y, 4);
}

// Maximized, the strip and back: maximized again; closed while minimized: the normal place
// and the maximized state are what the next run shows. The run starts where the settings
// put it (a window-manager move just before a maximize can reach the program after it).
TEST_F(Gui, MaximizedAndMinimizedWindowsKeepTheirPlace) {
  test::TempDir config;
  const std::string dirEnv = "VELTRANO_CONFIG_DIR=" + config.path;
  test::WriteTextFile(config.File("settings.json"), "{\"position\": {\"x\": 300, \"y\": 200}}");
  auto maximized = [&](const std::string& id) {
    return desktop.X({"xprop", "-id", id, "_NET_WM_STATE"}).out.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
  };
  Geometry normal;
  {
    RunningApp app(desktop, {dirEnv});
    ASSERT_TRUE(app.started) << app.Output();
    const std::string main = app.WindowId("^Veltrano$");
    ASSERT_TRUE(test::WaitFor([&] { return std::abs(app.WindowGeometry(main).y - 200) < 40; }, 3000));
    normal = app.WindowGeometry(main);
    desktop.X({"wmctrl", "-i", "-r", main, "-b", "add,maximized_vert,maximized_horz"});
    ASSERT_TRUE(test::WaitFor([&] { return maximized(main) && app.WindowGeometry(main).width > 1800; }, 3000));
    desktop.X({"xdotool", "windowactivate", "--sync", main});
    app.Key("F11");
    ASSERT_TRUE(app.WaitTrace("SetStripMode(1): "));
    ASSERT_TRUE(test::WaitFor([&] { return app.WindowGeometry(main).height == 100 && !maximized(main); }, 3000));
    app.Key("F11");
    ASSERT_TRUE(app.WaitTrace("SetStripMode(0): "));
    EXPECT_NE(app.Trace().find("SetStripMode(0): win=(300,200,"), std::string::npos) << app.Trace();
    EXPECT_TRUE(test::WaitFor([&] { return maximized(main) && app.WindowGeometry(main).width > 1800; }, 3000))
        << desktop.X({"xprop", "-id", main, "_NET_WM_STATE"}).out;
    desktop.X({"xdotool", "windowminimize", "--sync", main});
    desktop.X({"wmctrl", "-c", "Veltrano", "-F"});
    ASSERT_EQ(app.Exit(5000), 0) << app.Output();
  }
  const std::string saved = test::ReadFile(config.File("settings.json"));
  EXPECT_NE(saved.find("\"maximized\": true"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"x\": 300"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"y\": 200"), std::string::npos) << saved;
  RunningApp again(desktop, {dirEnv});
  ASSERT_TRUE(again.started) << again.Output();
  const std::string main = again.WindowId("^Veltrano$");
  EXPECT_TRUE(test::WaitFor([&] { return maximized(main); }, 3000));
  // Back from maximized: the normal place of the first run.
  desktop.X({"wmctrl", "-i", "-r", main, "-b", "remove,maximized_vert,maximized_horz"});
  Geometry g;
  EXPECT_TRUE(test::WaitFor([&] {
    g = again.WindowGeometry(main);
    return std::abs(g.x - normal.x) <= 4 && std::abs(g.y - normal.y) <= 4 && g.width == normal.width;
  }, 3000)) << g.x << "," << g.y << " " << g.width << " wanted " << normal.x << "," << normal.y << " " << normal.width << "\n"
             << saved;
}

// A settings file that cannot be used is no reason not to start; each bad member says so.
TEST_F(Gui, BadSettingsFallBackToDefaults) {
  test::TempDir config;
  test::WriteTextFile(config.File("settings.json"), "{\"language\": 7, \"key\": \"H\", \"position\": {\"x\": 50000, \"y\": 50000}}");
  RunningApp app(desktop, {"VELTRANO_CONFIG_DIR=" + config.path});
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(app.WaitTrace("startup: "));
  EXPECT_TRUE(app.WaitTrace("settings: \"language\" is not usable; its default is kept\n")) << app.Trace();
  EXPECT_NE(app.Trace().find("settings: \"key\" is not usable"), std::string::npos);
  EXPECT_NE(app.Trace().find("settings: the saved window position is off every work area"), std::string::npos);
  const Geometry g = app.WindowGeometry(app.WindowId("^Veltrano$"));
  EXPECT_NEAR(g.x + g.width / 2, 960, 12);  // centred
  test::WriteTextFile(config.File("settings.json"), "\x01\x02 not json");
  RunningApp second(desktop, {"VELTRANO_CONFIG_DIR=" + config.path});
  ASSERT_TRUE(second.started) << second.Output();
  EXPECT_TRUE(second.WaitTrace("settings: the file is not a JSON object; defaults are used\n")) << second.Trace();
}

TEST_F(Gui, StripModePinAndTheTraceRectangles) {
  RunningApp app(desktop);
  ASSERT_TRUE(app.started) << app.Output();
  const std::string main = app.WindowId("^Veltrano$");
  const Geometry before = app.WindowGeometry(main);
  desktop.X({"xdotool", "windowactivate", "--sync", main});
  app.Key("F11");
  ASSERT_TRUE(app.WaitTrace("SetStripMode(1): "));
  EXPECT_NE(app.Trace().find("SetStripMode(1): dpi=96 scale=1.00 win=(0,980,1920,1080) client=(1920,100)\n"),
            std::string::npos)
      << app.Trace();
  ASSERT_TRUE(test::WaitFor([&] {
    const Geometry g = app.WindowGeometry(main);
    return g.x == 0 && g.y == 980 && g.width == 1920 && g.height == 100;
  }, 3000));
  EXPECT_NE(desktop.X({"xprop", "-id", main, "_NET_WM_STATE"}).out.find("_NET_WM_STATE_ABOVE"), std::string::npos);
  ASSERT_TRUE(app.WaitRender("  strip=1 notes=0\r\n"));
  app.Key("F11");
  ASSERT_TRUE(app.WaitTrace("SetStripMode(0): "));
  Geometry after;
  ASSERT_TRUE(test::WaitFor([&] {
    after = app.WindowGeometry(main);
    return after.x == before.x && after.y == before.y && after.width == before.width && after.height == before.height;
  }, 5000)) << before.x << "," << before.y << " " << before.width << "x" << before.height << " became " << after.x << ","
            << after.y << " " << after.width << "x" << after.height << "\n" << app.Trace();
  std::smatch m;
  const std::string trace = app.Trace();
  ASSERT_TRUE(std::regex_search(trace, m, std::regex("SetStripMode\\(0\\): win=\\((-?\\d+),(-?\\d+),(\\d+),(\\d+)\\) client=\\((\\d+),(\\d+)\\)\n")));
  EXPECT_EQ(std::stoi(m[5]), 920);
  EXPECT_EQ(std::stoi(m[6]), 520);
  EXPECT_LE(std::stoi(m[1]), before.x);
  EXPECT_LE(std::stoi(m[2]), before.y);

  // The pin keeps the normal window on top. Right after the window came back from the strip
  // a slow machine can take a click before the window manager has placed it: clicked again
  // while no toggle shows.
  bool pinned = false;
  for (int attempt = 0; attempt < 3 && !pinned; ++attempt) {
    app.Click(820, 40);
    pinned = app.WaitTrace("TogglePinned: pinned=1 stripMode=0\n");
  }
  ASSERT_TRUE(pinned) << app.Trace();
  EXPECT_TRUE(test::WaitFor([&] {
    return desktop.X({"xprop", "-id", main, "_NET_WM_STATE"}).out.find("_NET_WM_STATE_ABOVE") != std::string::npos;
  }, 3000));
  EXPECT_NE(app.Trace().find("LBtnDown: raw=(820,40) scale=1.00 logical=(820,40) strip=0\n"), std::string::npos);
  app.Click(820, 40);
  ASSERT_TRUE(app.WaitTrace("TogglePinned: pinned=0 stripMode=0\n"));
  EXPECT_TRUE(test::WaitFor([&] {
    return desktop.X({"xprop", "-id", main, "_NET_WM_STATE"}).out.find("_NET_WM_STATE_ABOVE") == std::string::npos;
  }, 3000));
  // Hiding the typing window leaves its trace line open: the next line (here the pin
  // button's click) continues it.
  app.Click(720, 40);
  ASSERT_TRUE(app.WaitTrace("ToggleTyping: show at"));
  test::Settle(600, "two clicks this far apart are not a double click");
  app.Click(720, 40);
  ASSERT_TRUE(app.WaitTrace("ToggleTyping: hide"));
  test::Settle(600, "two clicks this far apart are not a double click");
  app.Click(820, 40);
  EXPECT_TRUE(app.WaitTrace("ToggleTyping: hide\nLBtnDown: raw=(820,40) scale=1.00 logical=(820,40) strip=0\n"
                            "TogglePinned: pinned=1 stripMode=0\n"))
      << app.Trace();
}

TEST_F(Gui, LanguageKeyMenuDeviceMenuAndStatusBox) {
  RunningApp app(desktop);
  ASSERT_TRUE(app.started) << app.Output();
  const std::string main = app.WindowId("^Veltrano$");
  const Geometry g = app.WindowGeometry(main);
  // Wait until the first frame is on the screen: the header bar and the title.
  ASSERT_TRUE(test::WaitFor([&] {
    Png shot(desktop.Screenshot(app.dir.File("en.png")));
    return shot && (shot.At(g.x + 5, g.y + 5) & 0xFF) < 0x30u && (shot.At(g.x + 112, g.y + 30) & 0xFF) > 0xC0u;
  }, 5000));
  test::Settle(300, "the rest of the first frame reaches the screen");
  Png english(desktop.Screenshot(app.dir.File("en.png")));
  const int renders = app.Renders();
  app.Click(860, 40);  // language
  ASSERT_TRUE(test::WaitFor([&] { return app.Renders() > renders; }, 3000));
  test::Settle(300, "the new frame reaches the screen");
  Png chinese(desktop.Screenshot(app.dir.File("zh.png")));
  // "Sustain", the device label and the key label change; the title does not.
  EXPECT_GT(Differences(english, chinese, g.x + 78, g.y + 520 - 124, g.x + 166, g.y + 520 - 106), 20);
  EXPECT_GT(Differences(english, chinese, g.x + 600, g.y + 32, g.x + 672, g.y + 50), 20);
  EXPECT_EQ(Differences(english, chinese, g.x + 106, g.y + 15, g.x + 250, g.y + 48), 0);
  app.Click(860, 40);

  // The key menu: Key: Auto, Key: Detect, then C# F# B E A D ...; choose D major and play C E G.
  app.Click(620, 40);
  ASSERT_TRUE(app.WaitPopupMenu());
  app.Key("Down Down Down Down Down Down Down Down Return");
  ASSERT_TRUE(app.WaitPopupMenu(false));
  desktop.X({"xdotool", "windowactivate", "--sync", main});
  app.Key("ctrl+k");
  ASSERT_TRUE(app.WaitTrace("ToggleTyping: show"));
  desktop.X({"xdotool", "windowactivate", "--sync", main});
  desktop.X({"xdotool", "keydown", "a", "keydown", "d", "keydown", "g"});
  ASSERT_TRUE(app.WaitRender("notes=3 60 64 67\r\n"));
  test::Settle(400, "the frame reaches the screen");
  Png inD(desktop.Screenshot(app.dir.File("d.png")));
  desktop.X({"xdotool", "keyup", "a", "keyup", "d", "keyup", "g"});
  // The second sharp of the signature (C5) sits in the third space of the treble staff.
  int ink = 0;
  for (int y = 212; y < 219; ++y)
    for (int x = 194; x < 203; ++x) ink += (inD.At(g.x + x, g.y + y) & 0xFF) < 0x80;
  EXPECT_GT(ink, 4);

  // The device menu with no devices: All Devices, a separator, the status box, rescan.
  app.Click(400, 40);
  ASSERT_TRUE(app.WaitPopupMenu());
  app.Key("Down Down Return");
  ASSERT_TRUE(test::WaitFor([&] { return !app.WindowId("^DAW Playback$").empty(); }, 3000));
  desktop.X({"xdotool", "windowactivate", "--sync", app.WindowId("^DAW Playback$")});
  app.Key("Return");
  EXPECT_TRUE(test::WaitFor([&] { return app.WindowId("^DAW Playback$").empty(); }, 3000));
}

TEST_F(Gui, KeyDetectFollowsThePlaying) {
  RunningApp app(desktop);
  ASSERT_TRUE(app.started) << app.Output();
  const std::string main = app.WindowId("^Veltrano$");
  app.Click(620, 40);  // the key menu: Key: Auto, Key: Detect, ...
  ASSERT_TRUE(app.WaitPopupMenu());
  app.Key("Down Down Return");
  ASSERT_TRUE(app.WaitPopupMenu(false));
  ASSERT_TRUE(test::WaitFor([&] { return test::ReadFile(app.dir.File("config/settings.json")).find("\"key\": \"detect\"") != std::string::npos; }, 3000))
      << test::ReadFile(app.dir.File("config/settings.json"));
  desktop.X({"xdotool", "windowactivate", "--sync", main});
  app.Key("ctrl+k");
  ASSERT_TRUE(app.WaitTrace("ToggleTyping: show"));
  desktop.X({"xdotool", "windowactivate", "--sync", main});
  // G B D, C E G, D F# A C, G B D on the typing keys, twice, each chord a second and more:
  // the key found is G major.
  const std::vector<std::vector<std::string>> chords = {{"g", "j", "l"}, {"a", "d", "g"}, {"s", "t", "h", "k"}, {"g", "j", "l"}};
  for (int round = 0; round < 2; ++round) {
    for (const auto& chord : chords) {
      std::vector<std::string> down = {"xdotool"}, up = {"xdotool"};
      for (const std::string& key : chord) down.insert(down.end(), {"keydown", key}), up.insert(up.end(), {"keyup", key});
      desktop.X(down);
      const std::string sounding = "notes=" + std::to_string(chord.size()) + " ";
      ASSERT_TRUE(test::WaitFor([&] { return app.LastNotes().rfind(sounding, 0) == 0; }, 3000)) << app.LastNotes();
      test::Settle(1200, "the chord sounds for a while: the detector weighs by duration");
      desktop.X(up);
      ASSERT_TRUE(test::WaitFor([&] { return app.LastNotes() == "notes=0"; }, 3000)) << app.LastNotes();
    }
  }
  EXPECT_TRUE(app.WaitTrace("Key detected: G\n", 5000)) << app.Trace();
}

TEST_F(Gui, DawStatusAndCrashLine) {
  RunningApp app(desktop);
  ASSERT_TRUE(app.started) << app.Output();
  // With no MIDI facility the DAW port says so at once, so timer 1 never runs out.
  EXPECT_TRUE(app.WaitTrace("DAW MIDI In: status=2 hr=0x80040154\n", 5000)) << app.Trace();
  kill(app.pid, SIGSEGV);
  const int code = app.Exit(5000);
  EXPECT_EQ(code, -1000 - SIGSEGV);
  const std::string crash = test::ReadFile(app.dir.File("crash.log"));
  std::string text;
  for (size_t i = 0; i < crash.size(); i += 2) text += crash[i];
  EXPECT_TRUE(std::regex_match(text, std::regex("Veltrano crash: exception 0xC0000005 at 0x[0-9A-F]{16}\n"))) << text;
}

TEST_F(Gui, ReadOnlyProgramFolderWorksWithoutLogs) {
  test::TempDir dir;
  const std::string folder = dir.File("ro");
  ASSERT_TRUE(test::MakeDirectory(folder));
  ASSERT_TRUE(test::CopyExecutable(VELTRANO_BINARY, folder + "/veltrano"));
  ASSERT_TRUE(test::MakeReadOnly(folder));
  std::vector<std::string> argv = test::UnprivilegedPrefix();
  argv.push_back(folder + "/veltrano");
  const int pid = test::Spawn(argv, {"DISPLAY=" + desktop.display, "VELTRANO_MIDI=none", "HOME=/tmp", "NO_AT_BRIDGE=1",
                                     "DBUS_SESSION_BUS_ADDRESS=disabled:", "GSETTINGS_BACKEND=memory"});
  ASSERT_TRUE(test::WaitFor([&] { return !desktop.X({"xdotool", "search", "--name", "^Veltrano$"}).out.empty(); }, 10000));
  test::Settle(500, "the program would have written its first log lines by now");
  EXPECT_FALSE(test::FileExists(folder + "/trace.log"));
  EXPECT_FALSE(test::FileExists(folder + "/render.log"));
  desktop.X({"wmctrl", "-c", "Veltrano", "-F"});
  EXPECT_EQ(test::WaitExit(pid, 5000), 0);
}

TEST(GuiFaults, XServerGoingAwayEndsTheProgram) {
  auto desktop = std::make_unique<Desktop>();
  ASSERT_TRUE(desktop->Ready());
  RunningApp app(*desktop);
  ASSERT_TRUE(app.started) << app.Output();
  ASSERT_TRUE(app.WaitTrace("startup: "));
  test::Terminate(desktop->wm);
  desktop->wm = -1;
  test::Terminate(desktop->xvfb);
  desktop->xvfb = -1;
  const int code = app.Exit(5000);
  EXPECT_NE(code, -1) << "still running after the X server went away";
  EXPECT_FALSE(test::FileExists(app.dir.File("crash.log")));
}

TEST(GuiStart, NoDisplayIsAClearFailure) {
  const test::ProcessResult run = test::RunProcess({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", VELTRANO_BINARY});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("no display could be opened"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--screenshot"), std::string::npos);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

}  // namespace
}  // namespace veltrano
