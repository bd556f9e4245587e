#include "tests/e2e/gui_session.h"

#include <signal.h>
#include <unistd.h>

#include <sstream>

namespace veltrano::test {

Desktop::Desktop(int width, int height) {
  int pipe = -1;
  // With -displayfd the server picks a free display itself and writes its number and a newline
  // once it accepts connections. The read loop below therefore also waits for startup: "99\n"
  // becomes ":99".
  xvfb = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
                "-nolisten", "tcp", "-noreset"},
               {}, "", &pipe);
  if (xvfb < 0) return;
  std::string number;
  char c;
  while (read(pipe, &c, 1) == 1 && c != '\n') number += c;
  close(pipe);
  if (number.empty()) return;
  display = ":" + number;
  wm = Spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + display});
  // A started openbox is not yet a working one. This root property appears when a window manager
  // has taken over; activating or closing windows before that would fail.
  const bool up = WaitFor(
      [&] { return X({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id") != std::string::npos; },
      10000);
  // An empty display makes Ready() false; the destructor still ends both processes.
  if (!up) display.clear();
}

Desktop::~Desktop() {
  Terminate(wm);
  Terminate(xvfb);
}

ProcessResult Desktop::X(std::vector<std::string> args) const {
  if (args.empty()) return {};
  return RunProcess(args, "", {"DISPLAY=" + display});
}

// Returns the path even when the capture fails, so the caller has to check the image it loads.
std::string Desktop::Screenshot(const std::string& path) const {
  X({"import", "-window", "root", path});
  return path;
}

RunningApp::RunningApp(const Desktop& d, std::vector<std::string> env, std::vector<std::string> args) : desktop(d) {
  exe = dir.File("veltrano");
  CopyExecutable(VELTRANO_BINARY, exe);
  // Defaults first: the test's own variables replace them.
  env.insert(env.begin(), {"DISPLAY=" + d.display, "VELTRANO_MIDI=none",
                           "NO_AT_BRIDGE=1",  // no accessibility bus in the test desktop: keep GTK quiet
                           "DBUS_SESSION_BUS_ADDRESS=disabled:",  // nor a session bus started for it,
                           "GSETTINGS_BACKEND=memory",  // nor the machine's desktop settings
                           "VELTRANO_CONFIG_DIR=" + dir.File("config")});  // settings of this run only
  std::vector<std::string> argv = {exe};
  argv.insert(argv.end(), args.begin(), args.end());
  pid = Spawn(argv, env, dir.File("output.txt"));
  started = WaitFor([&] { return !WindowId("^Veltrano$").empty() && Renders() > 0; }, 10000);
}

RunningApp::~RunningApp() { Terminate(pid); }

std::string RunningApp::Trace() const {
  const std::string bytes = ReadFile(dir.File("trace.log"));
  std::string text;
  // An odd last byte, as when the log is read in the middle of a write, is left out.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Low byte first: 41 00 gives 'A', while 94 03 gives 0x394, which becomes '?'.
    const unsigned unit = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8;
    text += unit < 0x80 ? static_cast<char>(unit) : '?';
  }
  return text;
}

std::string RunningApp::RenderLog() const { return ReadFile(dir.File("render.log")); }

int RunningApp::Renders() const {
  const std::string log = RenderLog();
  int count = 0;
  for (size_t at = log.find("Render entry"); at != std::string::npos; at = log.find("Render entry", at + 1)) ++count;
  return count;
}

// The title is a regular expression: without ^ and $, "Veltrano" would also find "Virtual Keyboard
// - Veltrano". Empty when no visible window matches.
std::string RunningApp::WindowId(const std::string& title) const {
  const ProcessResult r = desktop.X({"xdotool", "search", "--onlyvisible", "--name", title});
  std::istringstream in(r.out);
  std::string id;
  in >> id;
  return id;
}

Geometry RunningApp::WindowGeometry(const std::string& id) const {
  // xwininfo reports the client area's absolute position (xdotool's is off under a
  // reparenting window manager).
  Geometry g;
  const ProcessResult r = desktop.X({"xwininfo", "-id", id});
  std::istringstream in(r.out);
  std::string line;
  auto value = [](const std::string& text) { return std::atoi(text.c_str() + text.find(':') + 1); };
  while (std::getline(in, line)) {
    if (line.find("Absolute upper-left X:") != std::string::npos) g.x = value(line);
    if (line.find("Absolute upper-left Y:") != std::string::npos) g.y = value(line);
    if (line.find("  Width:") != std::string::npos) g.width = value(line);
    if (line.find("  Height:") != std::string::npos) g.height = value(line);
  }
  return g;
}

// Splits at spaces: "Down Down Return" is three key presses, "ctrl+k" one combination.
void RunningApp::Key(const std::string& keys) const {
  std::vector<std::string> args = {"xdotool", "key", "--delay", "40"};
  std::istringstream in(keys);
  std::string k;
  while (in >> k) args.push_back(k);
  desktop.X(args);
}

namespace {

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

void RunningApp::SendClick(int x, int y) const {
  desktop.X({"xdotool", "mousemove", "--window", WindowId("^Veltrano$"), std::to_string(x), std::to_string(y),
             "click", "1"});
}

void RunningApp::Click(int x, int y) const {
  // The program writes a line for every click it gets. A click the X server or the window
  // manager lost while the focus moved (a loaded machine) is sent again.
  const int before = Count(Trace(), "LBtnDown: ");
  for (int attempt = 0; attempt < 3; ++attempt) {
    SendClick(x, y);
    // Earlier clicks stay in the trace, so only a higher count proves this one arrived. After
    // three misses it returns without an error; the test has to check the click's effect.
    if (WaitFor([&] { return Count(Trace(), "LBtnDown: ") > before; }, 3000)) return;
  }
}

// Searches the trace from its beginning, so text from an earlier event succeeds at once. For a
// repeated event compare counts, as Click does.
bool RunningApp::WaitTrace(const std::string& part, int timeoutMs) const {
  return WaitFor([&] { return Trace().find(part) != std::string::npos; }, timeoutMs);
}

bool RunningApp::ShowTyping() const {
  const std::string main = WindowId("^Veltrano$");
  const int before = Count(Trace(), "ToggleTyping: show at ");
  bool shown = false;
  // Ctrl+K is sent again when the program did not get it (lost while the focus moved).
  for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
    desktop.X({"xdotool", "windowactivate", "--sync", main});
    Key("ctrl+k");
    shown = WaitFor([&] { return Count(Trace(), "ToggleTyping: show at ") > before; }, 3000);
  }
  // Key sends to the focused window, so the focus is put back even after a failure.
  desktop.X({"xdotool", "windowactivate", "--sync", main});
  return shown;
}

bool RunningApp::WaitRender(const std::string& line, int timeoutMs) const {
  return WaitFor([&] { return RenderLog().find(line) != std::string::npos; }, timeoutMs);
}

// Searches by class, not title, and tells menus from other windows by their type property.
bool RunningApp::PopupMenuShown() const {
  std::istringstream ids(desktop.X({"xdotool", "search", "--onlyvisible", "--class", "^veltrano$"}).out);
  std::string id;
  while (ids >> id)
    if (desktop.X({"xprop", "-id", id, "_NET_WM_WINDOW_TYPE"}).out.find("_NET_WM_WINDOW_TYPE_POPUP_MENU") !=
        std::string::npos)
      return true;
  return false;
}

bool RunningApp::WaitPopupMenu(bool shown, int timeoutMs) const {
  return WaitFor([&] { return PopupMenuShown() == shown; }, timeoutMs);
}

std::string RunningApp::Output() const { return ReadFile(dir.File("output.txt")); }

int RunningApp::Exit(int timeoutMs) {
  const int code = WaitExit(pid, timeoutMs);
  // -1 means still running, and the pid is kept for the destructor. After an exit it is forgotten,
  // because the system may give the number to another process.
  if (code != -1) pid = -1;
  return code;
}

std::set<int> RunningApp::LastPitchClasses() const {
  std::istringstream in(LastNotes().substr(std::string("notes=").size()));
  int count = 0, note = 0;
  in >> count;
  std::set<int> classes;
  while (in >> note) classes.insert(note % 12);
  return classes;
}

std::string RunningApp::LastNotes() const {
  const std::string log = RenderLog();
  const size_t at = log.rfind("notes=");
  // Without a '\r' yet, the length is huge and substr stops at the end of the log. WaitNotes
  // compares whole strings, so a half-written "notes=1 6" does not pass for "notes=1 60".
  return at == std::string::npos ? "" : log.substr(at, log.find('\r', at) - at);
}

bool RunningApp::WaitNotes(const std::string& notes, int timeoutMs) const {
  return WaitFor([&] { return LastNotes() == notes; }, timeoutMs);
}

ScriptPeer::ScriptPeer(const std::string& program, const TempDir& dir, const std::string& client,
                       const std::string& script, const std::vector<std::string>& env) {
  // Script and log are named after the client, so peers sharing a folder need different client
  // names.
  const std::string path = dir.File(client + ".script");
  WriteTextFile(path, script);
  pid = Spawn({program, client, path}, env, dir.File(client + ".log"));
}

ScriptPeer::~ScriptPeer() { Terminate(pid); }

int ScriptPeer::Wait(int ms) {
  const int code = WaitExit(pid, ms);
  if (code != -1) pid = -1;
  return code;
}

// Keeps the first byte of each pair, so 94 03 yields byte 0x94 where Trace would give '?'.
std::string Utf16ToAscii(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += bytes[i];
  return text;
}

}  // namespace veltrano::test
