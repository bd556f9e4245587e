// Windows, the main loop, timers, popup menus, message boxes and monitors. Sizes and
// positions are physical pixels. One procedure receives every event of every window on
// the main thread; returning false asks for the default handling.
// A backend provides the required functions below; its main loop delivers the queued app
// messages of platform/app_messages.h as App events, in order. The functions marked
// "Optional" are the shared layer's (platform/window_extras.cpp): a backend hands in the
// ones it has through WindowExtras, and the others keep the default each one names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/app_messages.h"

namespace platform {

struct Window;
struct DrawTarget;

struct Rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::int32_t Width() const { return right - left; }
  std::int32_t Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// ButtonUp and PointerMove are the left button's: its release (also when the window loses
// the pointer it held), and moves while it is down, wherever the pointer goes.
enum class EventKind {
  Paint, Size, Close, Destroy, KeyDown, KeyUp, ButtonDown, ButtonUp, PointerMove, DpiChanged, FocusLost, Timer, App,
  Activate  // assistive technology pressed a part (see SetAccessibleParts)
};

struct WindowEvent {
  EventKind kind;
  int key = 0;             // KeyDown/KeyUp: virtual-key code of the key's letter in the layout
  int physical = 0;        // KeyDown/KeyUp: US-layout virtual-key code of the key's place, or 0
  bool repeat = false;     // KeyDown: the key was already down
  bool ctrl = false, shift = false, alt = false;
  int x = 0, y = 0;        // ButtonDown, ButtonUp, PointerMove: client pixels
  int button = 1;          // ButtonDown: 1 left, 3 right
  unsigned dpi = 0;        // DpiChanged: the new DPI
  Rect suggested;          // DpiChanged: a rectangle for the window at the new DPI
  int timerId = 0;
  AppMessage message{};    // App
  int part = 0;            // Activate: the part's id
};

using WindowProc = bool (*)(Window* window, const WindowEvent& event, void* user);

// Opens the display; false when there is none.
bool InitWindowing();
void SetWindowProc(WindowProc proc, void* user);
// Called on the main thread when the connection to the display is lost, just before the
// program ends (no window call may be made from it). Null for none.
// Optional; default: never called (a display that does not go away).
void SetDisplayLostHandler(void (*lost)());
// A hidden top-level window with a client area of 1 x 1 at (x, y). A tool window never
// takes the focus and stays off the taskbar.
Window* CreateAppWindow(const std::string& title, bool toolWindow, int x, int y);
void DestroyAppWindow(Window* window);
void ShowAppWindow(Window* window);
void HideAppWindow(Window* window);
bool IsAppWindowVisible(Window* window);
// The window's DPI: 96 x its scale factor x the font DPI / 96.
unsigned WindowDpi(Window* window);
// Outer rectangle (with the frame) and client size, in screen pixels. A Size event comes
// when the client size changes and when the window manager's frame changes.
Rect OuterRect(Window* window);
void ClientSize(Window* window, int& width, int& height);
// True once the window manager's frame around a shown window is known (at once for a
// window without a frame): until then OuterRect guesses the frame.
// Optional; default: true.
bool IsFramed(Window* window);
// Places the window so that its client area is width x height with the frame's top-left
// at (x, y).
void PlaceWindow(Window* window, int x, int y, int clientWidth, int clientHeight);
// The client size a window of this outer rectangle has with its current frame.
void ClientSizeForOuter(Window* window, const Rect& outer, int& width, int& height);
// Moves and sizes the outer rectangle.
void SetOuterRect(Window* window, const Rect& outer);
// Where the window goes back to from minimized or maximized (its outer rectangle when
// neither), and whether it is maximized (or will show maximized, or goes back to it from
// minimized).
struct Placement {
  Rect normal;
  bool maximized = false;
};
// Optional; default: its outer rectangle, not maximized.
Placement WindowPlacement(Window* window);
// Maximizes the window or gives it its normal rectangle back; a hidden window shows so.
// Optional; default: nothing (no maximized windows).
void SetMaximized(Window* window, bool maximized);
void MoveWindowTo(Window* window, int x, int y);
// Optional, each; default: nothing.
void SetBorderless(Window* window, bool borderless);
void SetTopmost(Window* window, bool topmost);
void FocusAppWindow(Window* window);
void InvalidateWindow(Window* window);
bool PrimaryWorkArea(Rect& work);
// Optional, each; default: the primary work area, and true (one monitor).
bool WorkAreaNearest(Window* window, Rect& work);
bool WorkAreaNearestRect(const Rect& rect, Rect& work);
bool IsOnPrimaryMonitor(Window* window);
// The window's drawing target, blitted to the screen after each Paint event.
void SetWindowTarget(Window* window, DrawTarget* target);

void SetAppTimer(Window* window, int id, unsigned milliseconds);
void KillAppTimer(Window* window, int id);
int RunMainLoop();
void QuitMainLoop(int code);

// What an item is: an action, a setting that is on or off, one of the choices of its group
// (the Choice items of one group number, exactly one of them checked), or a submenu of
// its own items; a screen reader says which.
enum class MenuItemKind : std::uint8_t { Action, Toggle, Choice, Submenu };
inline constexpr int kSubmenuId = -1;  // a submenu's id: no choice
struct MenuItem {
  int id = 0;  // 0 = separator
  std::string label;
  bool checked = false;
  MenuItemKind kind = MenuItemKind::Action;
  int group = 0;  // a Choice's group
  std::vector<MenuItem> items;  // a Submenu's
};
// A submenu item of `items`.
inline MenuItem Submenu(std::string label, std::vector<MenuItem> items) {
  return {kSubmenuId, std::move(label), false, MenuItemKind::Submenu, 0, std::move(items)};
}
// A modal popup menu at the pointer, or below `at` (client pixels: a button opened from the
// keyboard) with an item selected: in a menu of one group of choices the checked one, else
// the first. Returns the chosen id, or 0 when dismissed.
int ShowPopupMenu(Window* owner, const std::vector<MenuItem>& items, const Rect* at = nullptr);
// The item a menu opened from the keyboard starts on (its index in `items`): the checked
// Choice of a menu whose choices are one group, else the first item that is not a separator.
size_t KeyboardStartItem(const std::vector<MenuItem>& items);

enum class BoxIcon { Information, Warning };
enum class BoxButtons { Ok, YesNo };
enum class BoxResult { Ok, Yes, No };
// `role` names the box for the window system where it keeps such names, so tools can
// tell boxes apart.
BoxResult ShowMessageBox(Window* owner, const std::string& title, const std::string& body, BoxIcon icon,
                         BoxButtons buttons, const std::string& role = "");
// The tips the window shows when the pointer rests on an area (client pixels); replaces
// the ones it had.
struct Tooltip {
  Rect area;
  std::string text;
};
// Optional; default: no tips.
void SetTooltips(Window* window, const std::vector<Tooltip>& tips);

// What assistive technology (a screen reader) finds in a window the program draws itself:
// its parts, each with a role, a name (a selector's name carries its value) and its place
// in client pixels. A live part's changes are for speaking without moving the focus.
// A toggle button is pressed while what it turns on is on.
enum class AccessibleRole { Label, Button, MenuButton, ToggleButton };
struct AccessiblePart {
  int id = 0;  // the program's own number, never 0; Activate events carry it
  AccessibleRole role = AccessibleRole::Button;
  std::string name;
  Rect area;
  bool live = false;
  bool pressed = false;  // a toggle button's state
  bool operator==(const AccessiblePart&) const = default;
};
// Replaces the window's parts; `focused` is the id of the part the keyboard is on (0: none).
// Optional; default: nothing (no screen reader finds the parts).
void SetAccessibleParts(Window* window, const std::vector<AccessiblePart>& parts, int focused);
// Has a screen reader say `text` politely (after what it is saying), as a live region's
// change. Optional; default: nothing.
void AnnounceText(Window* window, const std::string& text);

// Whether the desktop asks programs for dark colours (its colour scheme or theme
// preference). Every window is painted again when that preference changes.
// Optional; default: false.
bool DesktopPrefersDark();

// Whether the desktop asks for high contrast, and in which: light on dark or dark on light
// (a high-contrast theme of GTK, or Windows' high-contrast setting and its colours). Every
// window is painted again when it changes. Optional; default: Off.
enum class HighContrast { Off, Dark, Light };
HighContrast DesktopHighContrast();

// Puts UTF-8 text on the desktop's clipboard (the one Ctrl+V pastes).
// `owner` (the program's window) owns the clipboard's new contents; a clipboard another
// program holds open is tried again for a moment. Optional; default: false (no clipboard).
bool SetClipboardText(Window* owner, const std::string& text);
// Opens an address with the desktop's default handler. Optional; default: false.
bool OpenUrl(const std::string& url);

// The optional functions a backend has, in the order above; null keeps the default.
struct WindowExtras {
  void (*setDisplayLostHandler)(void (*lost)()) = nullptr;
  bool (*isFramed)(Window* window) = nullptr;
  Placement (*windowPlacement)(Window* window) = nullptr;
  void (*setMaximized)(Window* window, bool maximized) = nullptr;
  void (*setBorderless)(Window* window, bool borderless) = nullptr;
  void (*setTopmost)(Window* window, bool topmost) = nullptr;
  void (*focusAppWindow)(Window* window) = nullptr;
  bool (*workAreaNearest)(Window* window, Rect& work) = nullptr;
  bool (*workAreaNearestRect)(const Rect& rect, Rect& work) = nullptr;
  bool (*isOnPrimaryMonitor)(Window* window) = nullptr;
  void (*setTooltips)(Window* window, const std::vector<Tooltip>& tips) = nullptr;
  void (*setAccessibleParts)(Window* window, const std::vector<AccessiblePart>& parts, int focused) = nullptr;
  void (*announceText)(Window* window, const std::string& text) = nullptr;
  bool (*desktopPrefersDark)() = nullptr;
  HighContrast (*desktopHighContrast)() = nullptr;
  bool (*setClipboardText)(Window* owner, const std::string& text) = nullptr;
  bool (*openUrl)(const std::string& url) = nullptr;
};
// Required: the backend's optional functions (an object that lives as long as the program).
const WindowExtras& BackendWindowExtras();

}  // namespace platform
