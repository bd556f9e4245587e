// The null window backend: windows kept in memory, drawing into image targets, events
// sent in by the caller. It runs the program's window code without a display (the
// app-level tests; a port's first step). These calls drive and inspect it.
#pragma once

#include <string>
#include <vector>

#include "platform/window.h"

namespace platform::null {

struct WindowRecord {
  std::string title;
  bool toolWindow = false;
  bool visible = false;
  bool hiddenWithOwner = false;  // a tool window while the main window is minimized, as on Windows
  bool borderless = false;
  bool topmost = false;
  bool destroyed = false;
  Rect outer;            // the frame's rectangle on the screen
  bool maximized = false, minimized = false;
  Rect normal;           // where a maximized or minimized window goes back to
  unsigned dpi = 96;
  int invalidations = 0;
  std::vector<int> timers;  // ids of the running timers
  std::vector<Tooltip> tooltips;
  std::vector<AccessiblePart> accessibleParts;
  int accessibleFocus = 0;
  std::vector<std::string> announcements;  // in order
};

struct MenuShown {
  Window* owner;
  std::vector<MenuItem> items;  // with the submenus' items in their place
  int chosen;
  bool fromKeyboard = false;  // opened below a rectangle, an item selected
  size_t start = 0;           // then the item selected (KeyboardStartItem) of `tree`
  std::vector<MenuItem> tree;  // the menu as given, its submenus in it
};

struct BoxShown {
  std::string title, body, role;
  BoxIcon icon;
  BoxButtons buttons;
};

// Forgets every window, menu, box and answer; the screen becomes `work` (also the
// primary monitor's work area), and new windows get `dpi`.
void Reset(const Rect& work = {0, 0, 1920, 1040}, unsigned dpi = 96);
const WindowRecord* Record(Window* window);
// The top-level windows in creation order.
std::vector<Window*> Windows();
// Sends an event to the window procedure as the system would; its return value.
bool Send(Window* window, const WindowEvent& event);
// Minimizes the window as the user would (it moves off the screen, as on Windows), or
// restores it.
void Minimize(Window* window, bool minimized);
// Paints a window now (a Paint event if it was invalidated since its last paint).
void PaintIfNeeded(Window* window);
// Delivers the queued app messages as App events; how many were delivered.
int DeliverAppMessages();
// The answers the next popup menus and message boxes give, in order (0 or the box's
// first button when none is queued).
void AnswerNextMenu(int id);
// What DesktopPrefersDark answers (false after Reset).
void SetPrefersDark(bool dark);
// What DesktopHighContrast answers (Off after Reset).
void SetHighContrast(HighContrast contrast);
void AnswerNextBox(BoxResult result);
const std::vector<MenuShown>& MenusShown();
const std::vector<BoxShown>& BoxesShown();
const std::string& ClipboardText();
// While busy, setting the clipboard fails, as when another program holds it open.
void SetClipboardBusy(bool busy);
const std::vector<std::string>& OpenedUrls();
// The code QuitMainLoop was given; -1 when it was not called.
int QuitCode();

}  // namespace platform::null
