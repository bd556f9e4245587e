// What a screen reader finds in the real program: the accessible tree and its events read
// through AT-SPI (Debian's pyatspi) on a session bus of the test's own, under Xvfb.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/gui_session.h"

namespace veltrano {
namespace {

using test::Desktop;
using test::RunningApp;

constexpr const char* kTree = VELTRANO_SOURCE_DIR "/tests/e2e/accessible_tree.py";

// A session bus for one test, with its runtime folder: the accessibility bus, its launcher
// and the registry it starts are found by that folder in their environment and ended with
// the bus (the registry detaches from its parent).
struct SessionBus {
  test::TempDir runtime;
  int daemon = -1;
  std::string address;
  SessionBus() {
    chmod(runtime.path.c_str(), 0700);
    int pipe = -1;
    daemon = test::Spawn({"dbus-daemon", "--session", "--nofork", "--print-address=3"}, Env(), "", &pipe);
    if (daemon < 0) return;
    char c;
    while (read(pipe, &c, 1) == 1 && c != '\n') address += c;
    close(pipe);
  }
  ~SessionBus() {
    const std::string mark = "XDG_RUNTIME_DIR=" + runtime.path;
    if (DIR* proc = opendir("/proc")) {
      while (dirent* entry = readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0 || pid == getpid() || pid == daemon) continue;
        const std::string environ = test::ReadFile("/proc/" + std::to_string(pid) + "/environ");
        if (environ.find(mark + '\0') != std::string::npos) kill(pid, SIGKILL);
      }
      closedir(proc);
    }
    test::Terminate(daemon);
  }
  std::vector<std::string> Env() const {
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime.path};
    if (!address.empty()) env.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
    return env;
  }
};

struct Node {
  int depth = 0;
  std::string role, name, line;
};

class Accessibility : public ::testing::Test {
 protected:
  SessionBus bus;
  Desktop desktop;
  std::unique_ptr<RunningApp> app;
  test::TempDir work;

  void SetUp() override {
    ASSERT_FALSE(bus.address.empty()) << "dbus-daemon gave no address";
    ASSERT_TRUE(desktop.Ready());
    std::vector<std::string> env = bus.Env();
    env.push_back("NO_AT_BRIDGE=0");  // the bridge is what this tests
    app = std::make_unique<RunningApp>(desktop, env);
    ASSERT_TRUE(app->started) << app->Output();
  }
  void TearDown() override { app.reset(); }

  std::vector<std::string> ToolEnv() const {
    std::vector<std::string> env = bus.Env();
    env.push_back("DISPLAY=" + desktop.display);
    return env;
  }
  std::vector<Node> Tree() const {
    const test::ProcessResult r = test::RunProcess({"/usr/bin/python3", kTree, "tree", "veltrano"}, "", ToolEnv());
    std::vector<Node> nodes;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
      Node node;
      node.line = line;
      node.depth = std::atoi(line.c_str() + line.find("\"depth\": ") + 9);
      const auto field = [&](const std::string& key) {
        const size_t at = line.find("\"" + key + "\": \"");
        if (at == std::string::npos) return std::string();
        const size_t start = at + key.size() + 5;
        return line.substr(start, line.find('"', start) - start);
      };
      node.role = field("role");
      node.name = field("name");
      nodes.push_back(node);
    }
    return nodes;
  }
  // The tree's line of the object with this role and name; empty when there is none.
  std::string Find(const std::string& role, const std::string& name) const {
    for (const Node& node : Tree())
      if (node.role == role && node.name == name) return node.line;
    return "";
  }
  bool WaitFor(const std::string& role, const std::string& name) const {
    return test::WaitFor([&] { return !Find(role, name).empty(); }, 5000);
  }
};

TEST_F(Accessibility, TheChordAndTheButtonsHaveNamesAndRoles) {
  ASSERT_TRUE(WaitFor("label", "no notes")) << Tree().size();
  const std::string chord = Find("label", "no notes");
  EXPECT_NE(chord.find("\"live:polite\""), std::string::npos) << chord;
  const struct {
    const char* role;
    const char* name;
  } buttons[] = {
      {"push button menu", "MIDI input: All Devices"}, {"push button menu", "Key: Auto"},
      {"toggle button", "Virtual keyboard (Ctrl+K)"},  {"toggle button", "Strip mode (F11)"},
      {"toggle button", "Keep on top"},                 {"push button", "Check for updates"},
      {"push button", "Chinese (\xe4\xb8\xad\xe6\x96\x87)"},  // in the interface's language
  };
  for (const auto& b : buttons) {
    const std::string line = Find(b.role, b.name);
    EXPECT_NE(line, "") << b.name;
    EXPECT_NE(line.find("\"click\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"focusable\""), std::string::npos) << line;
  }
  // A typed chord names the chord object.
  ASSERT_TRUE(app->ShowTyping());
  desktop.X({"xdotool", "keydown", "a", "keydown", "d", "keydown", "g"});
  EXPECT_TRUE(WaitFor("label", "C major, root position"));
  EXPECT_TRUE(WaitFor("label", "notes: C 3, E 3, G 3"));  // the keyboard and the staff, as text
  // The virtual keyboard's window says how it plays.
  EXPECT_FALSE(Find("label", "Virtual keyboard: A S D F G H J K are the white keys from C3, W E T Y U the black; Z and X "
                             "change the octave; Tab is the pedal; Escape or Ctrl+K closes it").empty());
  desktop.X({"xdotool", "keyup", "a", "keyup", "d", "keyup", "g"});
  EXPECT_TRUE(WaitFor("label", "no notes"));
  // A screen reader's press of a button is the button's click: the language changes.
  ASSERT_EQ(test::RunProcess({"/usr/bin/python3", kTree, "action", "veltrano", "Chinese (\xe4\xb8\xad\xe6\x96\x87)"}, "", ToolEnv()).exitCode, 0);
  EXPECT_TRUE(WaitFor("push button menu", "MIDI \xe8\xbe\x93\xe5\x85\xa5\xef\xbc\x9a\xe5\x85\xa8\xe9\x83\xa8\xe8\xae\xbe\xe5\xa4\x87"));
  EXPECT_TRUE(WaitFor("label", "\xe6\x97\xa0\xe9\x9f\xb3\xe7\xac\xa6"));  // "no notes"
}

// Events as a screen reader hears them: the focus moving with Tab, the key chosen from its
// menu with the arrows, a chord announced once however it was rolled.
TEST_F(Accessibility, KeyboardFocusAndAnnouncements) {
  const std::string events = work.File("events.txt");
  const int listener = test::Spawn({"/usr/bin/python3", kTree, "listen", "120"}, ToolEnv(), events);
  ASSERT_GT(listener, 0);
  ASSERT_TRUE(test::WaitFor([&] { return test::ReadFile(events).find("ready") != std::string::npos; }, 10000));
  const std::string main = app->WindowId("^Veltrano$");
  const auto focused = [&](const std::string& name) {
    return "\"object:state-changed:focused\", \"detail\": 1, \"data\": \"0\", \"source\": \"" + name + "\"";
  };
  const auto heard = [&](const std::string& part) { return test::ReadFile(events).find(part) != std::string::npos; };
  // What is announced shows as a notification (in a status bar) named with it.
  const auto announced = [&](const std::string& text) {
    return "\"object:state-changed:showing\", \"detail\": 1, \"data\": \"0\", \"source\": \"" + text + "\", \"role\": \"notification\"";
  };
  // The program hears of the listener through the registry a moment after it started:
  // Tab from no focus until the first button's focus is heard.
  bool first = false;
  for (int attempt = 0; attempt < 10 && !first; ++attempt) {
    desktop.X({"xdotool", "windowactivate", "--sync", main});
    app->Key("Escape Tab");
    first = test::WaitFor([&] { return heard(focused("MIDI input: All Devices")); }, 1000);
  }
  ASSERT_TRUE(first) << test::ReadFile(events);
  app->Key("Tab");
  ASSERT_TRUE(test::WaitFor([&] { return heard(focused("Key: Auto")); }, 3000)) << test::ReadFile(events);
  EXPECT_TRUE(app->WaitRender("notes=0"));
  // Enter opens the key menu below its button, at the chosen item (Key: Auto); the keys
  // are single choices. Down twice and Enter choose the first key, which the button's name
  // now says, and is announced.
  app->Key("Return");
  ASSERT_TRUE(app->WaitPopupMenu());
  EXPECT_TRUE(WaitFor("radio menu item", "C\xe2\x99\xaf major"));
  EXPECT_TRUE(WaitFor("radio menu item", "Key: Auto"));
  app->Key("Down Down Return");
  ASSERT_TRUE(app->WaitPopupMenu(false));
  EXPECT_TRUE(test::WaitFor([&] { return heard(announced("Key: C\xe2\x99\xaf major")); }, 3000))
      << test::ReadFile(events);
  EXPECT_FALSE(Find("push button menu", "Key: C\xe2\x99\xaf major").empty());
  // Back to no key: the menu opens at C# major, two items above is Key: Auto; then a chord
  // rolled over 120 ms: said once, as the chord, none of the notes on the way.
  app->Key("Return");
  ASSERT_TRUE(app->WaitPopupMenu());
  app->Key("Up Up Return");
  ASSERT_TRUE(app->WaitPopupMenu(false));
  ASSERT_TRUE(WaitFor("push button menu", "Key: Auto"));
  app->Key("Escape");
  ASSERT_TRUE(app->ShowTyping());
  desktop.X({"xdotool", "keydown", "--delay", "60", "a", "d", "g"});
  const std::string chord = announced("C major, root position");
  EXPECT_TRUE(test::WaitFor([&] { return heard(chord); }, 5000)) << test::ReadFile(events);
  test::Settle(600, "a second announcement would come 300 ms after a change");
  desktop.X({"xdotool", "keyup", "a", "d", "g"});
  std::istringstream all(test::ReadFile(events));
  int said = 0;
  for (std::string line; std::getline(all, line);) {
    if (line.find("\"role\": \"notification\"") == std::string::npos) continue;
    EXPECT_EQ(line.find("single note"), std::string::npos) << line;
    said += line.find(chord) != std::string::npos;
  }
  EXPECT_EQ(said, 1);
  test::Terminate(listener);
}

// Orca itself, as a blind musician hears the program: Orca with preferences of the test's
// own (no key echo), speaking through speech-dispatcher into a file, one utterance a line
// (after its punctuation: "Key colon: Auto push button menu.").
class OrcaSpeech : public ::testing::Test {
 protected:
  SessionBus bus;
  Desktop desktop;
  test::TempDir home;
  std::unique_ptr<RunningApp> app;
  int orca = -1;

  std::string Spoken() const { return test::ReadFile(home.File("spoken.txt")); }
  // Whether `line` was said since the last Forget.
  bool Said(const std::string& line) const { return ("\n" + Spoken()).find("\n" + line + "\n") != std::string::npos; }
  bool WaitSaid(const std::string& line, int timeoutMs = 5000) const {
    return test::WaitFor([&] { return Said(line); }, timeoutMs);
  }
  void Forget() const { test::WriteTextFile(home.File("spoken.txt"), ""); }
  // Presses `key` until Orca says `line` (a menu item reached with the arrows).
  bool PressUntilSaid(const std::string& key, const std::string& line, int times) const {
    for (int i = 0; i < times; ++i) {
      app->Key(key);
      if (test::WaitFor([&] { return Said(line); }, 300)) return true;
    }
    return WaitSaid(line);
  }

  void SetUp() override {
    ASSERT_FALSE(bus.address.empty()) << "dbus-daemon gave no address";
    ASSERT_TRUE(desktop.Ready());
    const std::string config = home.File(".config");
    // speech-dispatcher gives up without a sound device: a null one.
    test::WriteTextFile(home.File(".asoundrc"), "pcm.!default { type null }\n");
    ASSERT_TRUE(test::MakeDirectory(config) && test::MakeDirectory(config + "/speech-dispatcher") &&
                test::MakeDirectory(config + "/speech-dispatcher/modules") && test::MakeDirectory(home.File("orca")));
    test::WriteTextFile(config + "/speech-dispatcher/speechd.conf",
                        "AudioOutputMethod \"alsa\"\nAudioALSADevice \"default\"\nSymbolsPreproc \"char\"\n"
                        "SymbolsPreprocFile \"gender-neutral.dic\"\nSymbolsPreprocFile \"font-variants.dic\"\n"
                        "SymbolsPreprocFile \"symbols.dic\"\nSymbolsPreprocFile \"emojis.dic\"\n"
                        "SymbolsPreprocFile \"orca.dic\"\nSymbolsPreprocFile \"orca-chars.dic\"\n"
                        "AddModule \"capture\" \"sd_generic\" \"capture.conf\"\nDefaultModule capture\n");
    // The generic module runs a shell line per utterance; it fills in only the first $DATA.
    test::WriteTextFile(config + "/speech-dispatcher/modules/capture.conf",
                        "Debug 0\nGenericExecuteSynth \"D=\\'$DATA\\'; printf '%s\\\\n' \\\"$D\\\" >> " + home.File("spoken.txt") +
                            "\"\nGenericLanguage \"en\" \"en\" \"utf-8\"\nGenericLanguage \"zh\" \"cmn\" \"utf-8\"\n"
                            "AddVoice \"en\" \"MALE1\" \"en\"\nDefaultVoice \"en\"\n");
    test::WriteTextFile(home.File("orca/user-settings.conf"),
                        R"({"general": {"enableKeyEcho": false, "enableEchoByCharacter": false, "enableEchoByWord": false,)"
                        R"( "enableSpeech": true, "speechServerFactory": "orca.speechdispatcherfactory",)"
                        R"( "activeProfile": ["Default", "default"], "startingProfile": ["Default", "default"]},)"
                        R"( "keybindings": {}, "pronunciations": {}, "profiles": {"default": {"profile": ["Default", "default"]}}})");
    std::vector<std::string> env = bus.Env();
    env.push_back("NO_AT_BRIDGE=0");
    app = std::make_unique<RunningApp>(desktop, env);
    ASSERT_TRUE(app->started) << app->Output();
    env.insert(env.end(), {"DISPLAY=" + desktop.display, "HOME=" + home.path, "XDG_CONFIG_HOME=" + config});
    const test::ProcessResult enable =
        test::RunProcess({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                          "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                          "variant:boolean:true"},
                         "", env);
    ASSERT_EQ(enable.exitCode, 0) << enable.err;
    orca = test::Spawn({"orca", "--replace", "-u", home.File("orca")}, env, home.File("orca.log"));
    ASSERT_TRUE(WaitSaid("Screen reader on.", 20000)) << Spoken() << test::ReadFile(home.File("orca.log"));
    desktop.X({"xdotool", "windowactivate", "--sync", app->WindowId("^Veltrano$")});
    ASSERT_TRUE(WaitSaid("Veltrano frame.", 10000)) << Spoken();
  }
  void TearDown() override {
    test::Terminate(orca);
    app.reset();
  }
};

TEST_F(OrcaSpeech, ATypedChordAChosenKeyAndAMenuSettingAreSpoken) {
  // A chord rolled over 120 ms on the virtual keyboard: said once, in words, none of the
  // notes on the way.
  Forget();
  ASSERT_TRUE(app->ShowTyping());
  desktop.X({"xdotool", "keydown", "--delay", "60", "a", "d", "g"});
  EXPECT_TRUE(WaitSaid("C major, root position.")) << Spoken();
  test::Settle(600, "a second announcement would come 300 ms after a change");
  desktop.X({"xdotool", "keyup", "a", "d", "g"});
  std::istringstream lines(Spoken());
  int chords = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.find("single note"), std::string::npos) << Spoken();
    chords += line == "C major, root position.";
  }
  EXPECT_EQ(chords, 1) << Spoken();

  // The key from its menu: the button reached with Tab, its menu opened with Enter at the
  // chosen key, the next key chosen, and the new value said.
  app->Key("Escape");
  desktop.X({"xdotool", "windowactivate", "--sync", app->WindowId("^Veltrano$")});
  Forget();
  ASSERT_TRUE(PressUntilSaid("Tab", "Key colon: Auto push button menu.", 3)) << Spoken();
  app->Key("Return");
  ASSERT_TRUE(WaitSaid("Key colon: Auto selected radio menu item.")) << Spoken();
  ASSERT_TRUE(PressUntilSaid("Down", "C sharp  major not selected radio menu item.", 3)) << Spoken();
  Forget();
  app->Key("Return");
  EXPECT_TRUE(WaitSaid("Key colon: C sharp  major.")) << Spoken();

  // The right-click menu from the keyboard, its submenus, a setting changed through it, and
  // the menu opened again shows it chosen.
  // Opened with `key`, it starts at Copy; Down to Names, Right into it, Down to Jazz.
  const auto toJazz = [&](const std::string& key, const std::string& jazz) {
    Forget();
    app->Key(key);
    return WaitSaid("Copy menu.") && PressUntilSaid("Down", "Names menu.", 10) && (app->Key("Right"), true) &&
           PressUntilSaid("Down", "Chord symbols colon: Jazz " + jazz + " radio menu item.", 20);
  };
  ASSERT_TRUE(toJazz("shift+F10", "not selected")) << Spoken();
  app->Key("Return");
  ASSERT_TRUE(app->WaitPopupMenu(false));
  EXPECT_TRUE(toJazz("Menu", "selected")) << Spoken();
  app->Key("Escape Escape");
}

}  // namespace
}  // namespace veltrano
