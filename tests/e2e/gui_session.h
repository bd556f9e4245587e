// Test helper for the interactive program: a private Xvfb with openbox on a free display,
// the real binary copied into a temporary folder, xdotool, screenshots and the logs.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/support/png.h"
#include "tests/support/process.h"

namespace veltrano::test {

struct Desktop {
  int xvfb = -1;
  int wm = -1;
  std::string display;
  explicit Desktop(int width = 1920, int height = 1080);
  ~Desktop();
  bool Ready() const { return !display.empty(); }
  ProcessResult X(std::vector<std::string> args) const;  // runs a tool on this display
  std::string Screenshot(const std::string& path) const;
};

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

struct RunningApp {
  const Desktop& desktop;
  TempDir dir;
  std::string exe;
  int pid = -1;
  bool started = false;  // the main window showed and painted its first frame
  explicit RunningApp(const Desktop& d, std::vector<std::string> env = {}, std::vector<std::string> args = {});
  ~RunningApp();
  std::string Trace() const;     // trace.log as UTF-8
  std::string RenderLog() const;
  int Renders() const;           // "Render entry" lines so far
  std::string WindowId(const std::string& title) const;
  Geometry WindowGeometry(const std::string& id) const;  // client area in root coordinates
  void Key(const std::string& keys) const;               // xdotool key ... to the focused window
  // A click at client coordinates of the main window, sent again when the program did not
  // get it; SendClick sends it once, for clicks the program may rightly not see.
  void Click(int x, int y) const;
  void SendClick(int x, int y) const;
  bool WaitTrace(const std::string& part, int timeoutMs = 5000) const;
  // Ctrl+K in the focused main window, then the focus back on it: false when the virtual
  // keyboard did not show.
  bool ShowTyping() const;
  bool WaitRender(const std::string& line, int timeoutMs = 5000) const;
  // Whether one of the program's popup menus is open; waits until it is (or is not).
  bool PopupMenuShown() const;
  bool WaitPopupMenu(bool shown = true, int timeoutMs = 3000) const;
  std::string Output() const;  // what the program wrote to its standard output and error
  int Exit(int timeoutMs);
  // The last "notes=..." line of render.log ("notes=2 60 64"), and waiting for one.
  std::string LastNotes() const;
  std::set<int> LastPitchClasses() const;  // of the last "notes=" line
  bool WaitNotes(const std::string& notes, int timeoutMs) const;
};

// A peer program of the tests' own (a MIDI client) running a script file; ended with the
// test unless it ended before.
struct ScriptPeer {
  int pid = -1;
  ScriptPeer(const std::string& program, const TempDir& dir, const std::string& client, const std::string& script,
             const std::vector<std::string>& env = {});
  ~ScriptPeer();
  ScriptPeer(const ScriptPeer&) = delete;
  ScriptPeer& operator=(const ScriptPeer&) = delete;
  int Wait(int ms);  // its exit code, or -1 while it still runs
};

// The UTF-16 text of a log file or listing as ASCII (other characters dropped to their low byte).
std::string Utf16ToAscii(const std::string& bytes);

}  // namespace veltrano::test
