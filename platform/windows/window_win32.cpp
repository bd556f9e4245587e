// Windows on Win32: class "VeltranoWnd", messages translated for the one window procedure,
// the message loop, timers, popup menus and message boxes, monitors and DPI. A window's
// picture is drawn into its image target and copied to the window on WM_PAINT. App
// messages posted from other threads wake the loop through a message-only window.
//
// Index: [State] [Messages] [Windows] [Monitors] [Loop and timers] [Menus and boxes]
#include <windows.h>
#include <windowsx.h>
#include <commctrl.h>
#include <dbt.h>
#include <imm.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <set>
#include <vector>

#include "platform/key_positions.h"
#include "platform/resource_ids.h"
#include "platform/window.h"
#include "platform/windows/accessible_uia.h"
#include "platform/windows/midi_winmm.h"
#include "platform/windows/wide.h"
#include "platform/windows/win_backend.h"

namespace platform {

// [State]
struct Window {
  HWND hwnd = nullptr;
  bool tool = false;
  bool borderless = false;
  bool destroyed = false;
  bool showMaximized = false;  // maximized while hidden: shows so
  DrawTarget* target = nullptr;
  HWND tips = nullptr;         // the tooltip control, made with the first tips
  UINT tipCount = 0;
  uia::Tree* accessible = nullptr;  // made with the first parts (SetAccessibleParts)
};

namespace {

constexpr wchar_t kClassName[] = L"VeltranoWnd";
constexpr wchar_t kWakerClassName[] = L"VeltranoWaker";
constexpr UINT kWakeMessage = WM_APP + 1;
constexpr DWORD kMainStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kToolStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
// WS_EX_NOACTIVATE works together with the MA_NOACTIVATE answer in WndProc: a click on a tool
// window leaves the focus where it was.
constexpr DWORD kToolExStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;

// One procedure and one user pointer serve all windows. While it is null, Dispatch reports every
// event as not handled.
WindowProc gProc = nullptr;
void* gUser = nullptr;
HWND gWaker = nullptr;
// The windows that have not been deleted. WakerProc looks a queued pointer up here before it
// touches it.
std::set<Window*> gWindows;
// Both are looked up by InitWindowing and stay null on systems whose user32 lacks them; DpiOf and
// FrameFor then take the older way.
UINT(WINAPI* gDpiForWindow)(HWND) = nullptr;
BOOL(WINAPI* gAdjustForDpi)(LPRECT, DWORD, BOOL, DWORD, UINT) = nullptr;

// True means the program handled the event. For many messages WndProc then skips the system's
// default action.
bool Dispatch(Window* w, const WindowEvent& event) { return gProc != nullptr && gProc(w, event, gUser); }

// Null for messages sent while CreateWindowExW is still running, because the pointer is stored
// only afterwards. WndProc leaves those to the system.
Window* Of(HWND hwnd) { return reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

// The style is derived from the flags, so the frame computed in FrameFor matches the one the
// window has. Borderless wins over tool.
DWORD StyleOf(const Window* w) {
  if (w->borderless) return WS_POPUP;
  return w->tool ? kToolStyle : kMainStyle;
}
DWORD ExStyleOf(const Window* w) { return w->tool ? kToolExStyle : 0; }

unsigned DpiOf(HWND hwnd) {
  if (gDpiForWindow != nullptr && hwnd != nullptr) {
    const UINT dpi = gDpiForWindow(hwnd);
    if (dpi > 0) return dpi;
  }
  // No per-window answer: use the DPI of the whole screen, or 96 if even that is not to be had.
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<unsigned>(dpi) : 96;
}

// The frame around a client rectangle for this window's style at its DPI.
RECT FrameFor(const Window* w, const RECT& client) {
  // The result is relative to the client area, so left and top can be negative. With borders of 8
  // and a top of 31, a client of 800 x 600 gives (-8, -31, 808, 608), an outer size of 816 x 639.
  // Callers use only the width and height.
  RECT r = client;
  if (gAdjustForDpi != nullptr) gAdjustForDpi(&r, StyleOf(w), FALSE, ExStyleOf(w), DpiOf(w->hwnd));
  else AdjustWindowRectEx(&r, StyleOf(w), FALSE, ExStyleOf(w));
  return r;
}

Rect ToRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// [Messages]
// Copies the window's picture straight from its locked image to the window.
void BlitTarget(Window* w, HDC dc) {
  WithTargetPixels(
      w->target,
      [](int width, int height, unsigned stride, const void* pixels, void* user) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        // The stride may be wider than the picture. With 3328 bytes a row the bitmap is declared
        // 832 pixels wide, and for a width of 801 only the first 801 columns are copied.
        info.bmiHeader.biWidth = static_cast<LONG>(stride / 4);  // rows of 32-bit pixels, stride apart
        info.bmiHeader.biHeight = -height;                         // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(static_cast<HDC>(user), 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                          static_cast<UINT>(height), pixels, &info, DIB_RGB_COLORS);
      },
      dc);
}

void FillKeyEvent(WindowEvent& event, WPARAM wParam, LPARAM lParam, bool system) {
  event.key = static_cast<int>(wParam);
  const bool extended = (lParam & (1 << 24)) != 0;
  // Extended keys share scan codes with others: Enter on the number pad has the code of the main
  // Enter, differing only in bit 24. They get 0 so that they are not taken for the main key at
  // that position.
  event.physical = extended ? 0 : UsKeyAtScanCode(static_cast<int>((lParam >> 16) & 0xFF));
  // Bit 30 says the key was down before. For a key-down that means auto-repeat; a key-up always
  // has it set, so repeat says nothing there.
  event.repeat = (lParam & (1 << 30)) != 0;
  // GetKeyState gives the state as of the message being handled, not of this instant, so keys
  // released since do not disturb it.
  event.ctrl = GetKeyState(VK_CONTROL) < 0;
  event.shift = GetKeyState(VK_SHIFT) < 0;
  // System key messages also arrive without Alt, when no window has the focus. Bit 29 tells
  // whether Alt is really held.
  event.alt = system && (lParam & (1 << 29)) != 0;
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Of(hwnd);
  if (w == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      Dispatch(w, {.kind = EventKind::Paint});
      if (dc != nullptr) BlitTarget(w, dc);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole client area
    case WM_SIZE:
      Dispatch(w, {.kind = EventKind::Size});
      return 0;
    case WM_CLOSE:
      if (!Dispatch(w, {.kind = EventKind::Close})) DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      w->destroyed = true;
      uia::FreeTree(w->accessible);
      w->accessible = nullptr;
      Dispatch(w, {.kind = EventKind::Destroy});
      return 0;
    case WM_GETOBJECT: {
      LRESULT result = 0;
      if (uia::AnswerGetObject(w->accessible, wParam, lParam, result)) return result;
      break;
    }
    case uia::kActivatePartMessage: {
      WindowEvent event{.kind = EventKind::Activate};
      event.part = static_cast<int>(wParam);
      Dispatch(w, event);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
      WindowEvent event{.kind = down ? EventKind::KeyDown : EventKind::KeyUp};
      FillKeyEvent(event, wParam, lParam, message == WM_SYSKEYDOWN || message == WM_SYSKEYUP);
      if (Dispatch(w, event)) return 0;
      break;
    }
    case WM_SYSCOMMAND:
      // Alt or F10 alone would put the window in menu mode (it has no menu bar), which
      // swallows the next key: a note of the virtual keyboard. Alt+Space still opens the
      // window menu.
      if ((wParam & 0xFFF0) == SC_KEYMENU && lParam == 0) return 0;
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      WindowEvent event{.kind = EventKind::ButtonDown};
      event.x = GET_X_LPARAM(lParam);
      event.y = GET_Y_LPARAM(lParam);
      event.button = message == WM_RBUTTONDOWN ? 3 : 1;
      // The left button's moves and release come here until it is released, wherever the
      // pointer goes.
      if (message == WM_LBUTTONDOWN) SetCapture(hwnd);
      if (Dispatch(w, event)) return 0;
      break;
    }
    case WM_LBUTTONUP: {
      const bool held = GetCapture() == hwnd;
      WindowEvent event{.kind = EventKind::ButtonUp};
      event.x = GET_X_LPARAM(lParam);
      event.y = GET_Y_LPARAM(lParam);
      if (held) ReleaseCapture();  // WM_CAPTURECHANGED follows; the release is this one
      else Dispatch(w, event);
      return 0;
    }
    case WM_CAPTURECHANGED: {
      // The release, or another window took the pointer: the button counts as let go.
      WindowEvent event{.kind = EventKind::ButtonUp};
      POINT at{};
      GetCursorPos(&at);
      ScreenToClient(hwnd, &at);
      event.x = at.x;
      event.y = at.y;
      Dispatch(w, event);
      return 0;
    }
    case WM_MOUSEMOVE:
      if ((wParam & MK_LBUTTON) != 0) {
        WindowEvent event{.kind = EventKind::PointerMove};
        event.x = GET_X_LPARAM(lParam);
        event.y = GET_Y_LPARAM(lParam);
        if (Dispatch(w, event)) return 0;
      }
      break;
    case WM_KILLFOCUS:
      Dispatch(w, {.kind = EventKind::FocusLost});
      break;
    case WM_MOUSEACTIVATE:
      if (w->tool) return MA_NOACTIVATE;  // the virtual keyboard never takes the focus
      break;
    case WM_TIMER: {
      WindowEvent event{.kind = EventKind::Timer};
      event.timerId = static_cast<int>(wParam);
      if (Dispatch(w, event)) return 0;
      break;
    }
    case WM_SETTINGCHANGE:
      // The apps' theme or high contrast changed: every window is painted again in it.
      if ((lParam != 0 && std::wcscmp(reinterpret_cast<const wchar_t*>(lParam), L"ImmersiveColorSet") == 0) ||
          wParam == SPI_SETHIGHCONTRAST)
        for (Window* other : gWindows) InvalidateWindow(other);
      break;
    case WM_SYSCOLORCHANGE:
      for (Window* other : gWindows) InvalidateWindow(other);
      break;
    case WM_DPICHANGED: {
      WindowEvent event{.kind = EventKind::DpiChanged};
      event.dpi = HIWORD(wParam);
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      if (suggested != nullptr) event.suggested = ToRect(*suggested);
      if (Dispatch(w, event)) return 0;
      if (suggested != nullptr)
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DEVICECHANGE:
      if (wParam == DBT_DEVNODES_CHANGED) MidiInputsLost();
      return TRUE;
    case WM_POWERBROADCAST:
      // Back from sleep: the MIDI drivers may have let their handles go without a word.
      if (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND) MidiInputsLost();
      return TRUE;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The message-only window that hands queued app messages to their windows, in order.
LRESULT CALLBACK WakerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kWakeMessage) return DefWindowProcW(hwnd, message, wParam, lParam);
  AppMessage m;
  // One wake empties the whole queue, so a later wake may find nothing to do.
  while (TakeAppMessage(m)) {
    // The window may have been deleted while the message was waiting. The lookup in gWindows must
    // stay before the read of destroyed, which would otherwise touch freed memory.
    if (m.window == nullptr || gWindows.count(m.window) == 0 || m.window->destroyed) continue;
    WindowEvent event{.kind = EventKind::App};
    event.message = m;
    Dispatch(m.window, event);
  }
  return 0;
}

void Wake() {
  // PostMessageW may be called from any thread and does not wait. The messages are then dispatched
  // on the thread that made gWaker.
  if (gWaker != nullptr) PostMessageW(gWaker, kWakeMessage, 0, 0);
}

// Per-monitor DPI awareness where the system has it: v2, then v1, then system-aware.
void BecomeDpiAware() {
  // The functions are looked up at run time, so the program also starts on systems that do not
  // have them.
  HMODULE user = GetModuleHandleW(L"user32.dll");
  using SetContext = BOOL(WINAPI*)(HANDLE);
  auto setContext = reinterpret_cast<SetContext>(
      reinterpret_cast<void*>(GetProcAddress(user, "SetProcessDpiAwarenessContext")));
  if (setContext != nullptr) {
    // A system can know the function but not v2; the call then fails and v1 is tried.
    if (setContext(reinterpret_cast<HANDLE>(-4))) return;  // per-monitor v2
    if (setContext(reinterpret_cast<HANDLE>(-3))) return;  // per-monitor
  }
  HMODULE shcore = LoadLibraryW(L"shcore.dll");
  if (shcore != nullptr) {
    using SetAwareness = HRESULT(WINAPI*)(int);
    auto setAwareness = reinterpret_cast<SetAwareness>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
    // 2 asks for per-monitor awareness, the most this older function offers.
    if (setAwareness != nullptr && SUCCEEDED(setAwareness(2))) return;
  }
  SetProcessDPIAware();
}

}  // namespace

// [Windows]
bool InitWindowing() {
  // Must come before the first window is made, since the awareness of the process can no longer be
  // chosen reliably after that.
  BecomeDpiAware();
  HMODULE user = GetModuleHandleW(L"user32.dll");
  gDpiForWindow = reinterpret_cast<UINT(WINAPI*)(HWND)>(reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForWindow")));
  gAdjustForDpi = reinterpret_cast<BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT)>(
      reinterpret_cast<void*>(GetProcAddress(user, "AdjustWindowRectExForDpi")));
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // A change of width or height repaints the whole client area, not just the uncovered strip.
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(VELTRANO_RESOURCE_ICON));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(VELTRANO_RESOURCE_ICON), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.lpszClassName = kClassName;
  // A class that is already registered is accepted, so a second call does not fail here.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  WNDCLASSEXW waker{};
  waker.cbSize = sizeof waker;
  waker.lpfnWndProc = WakerProc;
  waker.hInstance = instance;
  waker.lpszClassName = kWakerClassName;
  if (!RegisterClassExW(&waker) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  // A child of HWND_MESSAGE is never shown and gets no broadcasts; it exists only to receive
  // kWakeMessage.
  gWaker = CreateWindowExW(0, kWakerClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  if (gWaker == nullptr) return false;
  // Handed over last, when gWaker exists and can take messages.
  SetAppMessageWaker(Wake);
  return true;
}

void SetWindowProc(WindowProc proc, void* user) {
  gProc = proc;
  gUser = user;
}


// Makes a hidden window with a client area of 1 x 1 at x, y; the caller sizes it with PlaceWindow
// or SetOuterRect and then shows it. Returns null on failure.
Window* CreateAppWindow(const std::string& title, bool toolWindow, int x, int y) {
  auto* w = new Window;
  w->tool = toolWindow;
  // There is no hwnd yet, so the frame is that of the screen's DPI. PlaceWindow computes it again
  // for the window's own.
  const RECT frame = FrameFor(w, RECT{0, 0, 1, 1});
  // A tool window belongs to the main window, so it stays above it.
  HWND owner = nullptr;
  for (const Window* other : gWindows)
    if (toolWindow && !other->tool && !other->destroyed) owner = other->hwnd;
  HWND hwnd = CreateWindowExW(ExStyleOf(w), kClassName, Wide(title).c_str(), StyleOf(w), x, y,
                              frame.right - frame.left, frame.bottom - frame.top, owner, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (hwnd == nullptr) {
    delete w;
    return nullptr;
  }
  w->hwnd = hwnd;
  // From here on WndProc finds the Window. The messages of the creation itself have passed by then
  // and reach the program as no event.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
  ImmAssociateContext(hwnd, nullptr);  // keys arrive as keys, never through an input method
  gWindows.insert(w);
  return w;
}

void DestroyAppWindow(Window* w) {
  if (w == nullptr) return;
  if (w->tips != nullptr) DestroyWindow(w->tips);
  // DestroyWindow sends WM_DESTROY before it returns, so the program gets its Destroy event while
  // w is still valid. Erasing and deleting must therefore come after it. A window the user closed
  // has been through this already.
  if (!w->destroyed && w->hwnd != nullptr) DestroyWindow(w->hwnd);
  gWindows.erase(w);
  delete w;
}

void ShowAppWindow(Window* w) {
  if (w == nullptr || w->destroyed) return;
  // A tool window is shown without being activated. A maximize asked for while hidden is carried
  // out now and then forgotten.
  ShowWindow(w->hwnd, w->tool ? SW_SHOWNOACTIVATE : w->showMaximized ? SW_SHOWMAXIMIZED : SW_SHOW);
  w->showMaximized = false;
  // Paints at once instead of when the loop next runs idle.
  UpdateWindow(w->hwnd);
}

void HideAppWindow(Window* w) {
  if (w != nullptr && !w->destroyed) ShowWindow(w->hwnd, SW_HIDE);
}

bool IsAppWindowVisible(Window* w) { return w != nullptr && !w->destroyed && IsWindowVisible(w->hwnd); }

unsigned WindowDpi(Window* w) { return w == nullptr || w->destroyed ? 96 : DpiOf(w->hwnd); }

Rect OuterRect(Window* w) {
  RECT r{};
  if (w != nullptr && !w->destroyed) GetWindowRect(w->hwnd, &r);
  return ToRect(r);
}

void ClientSize(Window* w, int& width, int& height) {
  RECT r{};
  if (w != nullptr && !w->destroyed) GetClientRect(w->hwnd, &r);
  width = r.right - r.left;
  height = r.bottom - r.top;
}

static bool BackendIsFramed(Window*) { return true; }  // the frame is the system's own, known at once

// x and y place the outer corner, while the size is that of the client area; the frame is added
// here.
void PlaceWindow(Window* w, int x, int y, int clientWidth, int clientHeight) {
  if (w == nullptr || w->destroyed) return;
  const RECT frame = FrameFor(w, RECT{0, 0, clientWidth, clientHeight});
  SetWindowPos(w->hwnd, nullptr, x, y, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void ClientSizeForOuter(Window* w, const Rect& outer, int& width, int& height) {
  RECT frame{0, 0, 0, 0};
  // The frame around an empty client is its bare thickness. With 16 across and 39 down, an outer
  // size of 816 x 639 leaves 800 x 600. With no window nothing is taken off.
  if (w != nullptr) frame = FrameFor(w, RECT{0, 0, 0, 0});
  width = outer.Width() - (frame.right - frame.left);
  height = outer.Height() - (frame.bottom - frame.top);
}

void SetOuterRect(Window* w, const Rect& outer) {
  if (w == nullptr || w->destroyed) return;
  SetWindowPos(w->hwnd, nullptr, outer.left, outer.top, outer.Width(), outer.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

static Placement BackendWindowPlacement(Window* w) {
  Placement placement;
  if (w == nullptr || w->destroyed) return placement;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  if (!GetWindowPlacement(w->hwnd, &wp)) {
    placement.normal = OuterRect(w);
    return placement;
  }
  // The normal rectangle is in workspace coordinates (but for tool windows): offset from
  // the screen's by where the work area starts on its monitor (a taskbar on the left or top).
  RECT r = wp.rcNormalPosition;
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!w->tool && GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info))
    OffsetRect(&r, info.rcWork.left - info.rcMonitor.left, info.rcWork.top - info.rcMonitor.top);
  placement.normal = ToRect(r);
  placement.maximized = w->showMaximized || (IsWindowVisible(w->hwnd) && IsZoomed(w->hwnd)) ||
                        (IsIconic(w->hwnd) && (wp.flags & WPF_RESTORETOMAXIMIZED) != 0);
  return placement;
}

static void BackendSetMaximized(Window* w, bool maximized) {
  if (w == nullptr || w->destroyed) return;
  if (!IsWindowVisible(w->hwnd)) {
    w->showMaximized = maximized;
    return;
  }
  if ((IsZoomed(w->hwnd) != 0) != maximized) ShowWindow(w->hwnd, maximized ? SW_MAXIMIZE : SW_RESTORE);
}

void MoveWindowTo(Window* w, int x, int y) {
  if (w != nullptr && !w->destroyed)
    SetWindowPos(w->hwnd, nullptr, x, y, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE);
}

static void BackendSetBorderless(Window* w, bool borderless) {
  if (w == nullptr || w->destroyed || w->borderless == borderless) return;
  w->borderless = borderless;
  const LONG_PTR visible = GetWindowLongPtrW(w->hwnd, GWL_STYLE) & WS_VISIBLE;
  SetWindowLongPtrW(w->hwnd, GWL_STYLE, static_cast<LONG_PTR>(StyleOf(w)) | visible);
  SetWindowPos(w->hwnd, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
}

static void BackendSetTopmost(Window* w, bool topmost) {
  if (w != nullptr && !w->destroyed)
    // The tool window is never activated; the main window's change activates it (under
    // Wine the window manager hears of topmost only from an activating change).
    SetWindowPos(w->hwnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | (w->tool ? SWP_NOACTIVATE : 0));
}

void InvalidateWindow(Window* w) {
  // Only marks the window; WM_PAINT follows from the loop, and several calls before it end in one
  // paint.
  if (w != nullptr && !w->destroyed) InvalidateRect(w->hwnd, nullptr, FALSE);
}

static bool BackendDesktopPrefersDark() {
  // The apps' theme of Settings > Personalization > Colours: 0 is dark.
  DWORD light = 1, size = sizeof light;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS)
    return false;
  return light == 0;
}

// Windows' high-contrast setting; light on dark when its window colour is dark.
static HighContrast BackendDesktopHighContrast() {
  HIGHCONTRASTW contrast{sizeof contrast};
  if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) || !(contrast.dwFlags & HCF_HIGHCONTRASTON))
    return HighContrast::Off;
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  const int light = GetRValue(window) * 299 + GetGValue(window) * 587 + GetBValue(window) * 114;
  return light < 128000 ? HighContrast::Dark : HighContrast::Light;
}

static void BackendFocusAppWindow(Window* w) {
  if (w == nullptr || w->destroyed) return;
  SetForegroundWindow(w->hwnd);
  SetFocus(w->hwnd);
}

void SetWindowTarget(Window* w, DrawTarget* target) {
  if (w != nullptr) w->target = target;
}

// [Monitors]
namespace {

bool WorkAreaOf(HMONITOR monitor, Rect& work) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  // On false, work is left as it was.
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) return false;
  work = ToRect(info.rcWork);
  return true;
}

}  // namespace

bool PrimaryWorkArea(Rect& work) {
  RECT r{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return false;
  work = ToRect(r);
  return true;
}

static bool BackendWorkAreaNearest(Window* w, Rect& work) {
  if (w == nullptr || w->destroyed) return PrimaryWorkArea(work);
  return WorkAreaOf(MonitorFromWindow(w->hwnd, MONITOR_DEFAULTTONEAREST), work);
}

static bool BackendWorkAreaNearestRect(const Rect& rect, Rect& work) {
  const RECT r{rect.left, rect.top, rect.right, rect.bottom};
  return WorkAreaOf(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), work);
}

static bool BackendIsOnPrimaryMonitor(Window* w) {
  if (w == nullptr || w->destroyed) return true;
  MONITORINFO info{};
  info.cbSize = sizeof info;
  return GetMonitorInfoW(MonitorFromWindow(w->hwnd, MONITOR_DEFAULTTONEAREST), &info) &&
         (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
}

// [Loop and timers]
void SetAppTimer(Window* w, int id, unsigned milliseconds) {
  // Setting an id that is already running replaces that timer and starts its interval again. It
  // repeats until KillAppTimer.
  if (w != nullptr && !w->destroyed) SetTimer(w->hwnd, static_cast<UINT_PTR>(id), milliseconds, nullptr);
}

void KillAppTimer(Window* w, int id) {
  // A WM_TIMER already in the queue is not removed, so one more Timer event may follow.
  if (w != nullptr && !w->destroyed) KillTimer(w->hwnd, static_cast<UINT_PTR>(id));
}

int RunMainLoop() {
  MSG message;
  // GetMessageW returns 0 for WM_QUIT and -1 for an error; "> 0" ends the loop for both.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // WM_QUIT carries the code given to QuitMainLoop.
  return static_cast<int>(message.wParam);
}

// The quit message goes to the calling thread's queue, so this has to be called on the thread that
// runs the loop.
void QuitMainLoop(int code) { PostQuitMessage(code); }

// [Menus and boxes]
// The menu of `items`, its submenus within (DestroyMenu takes them with it).
static HMENU BuildMenu(const std::vector<MenuItem>& items) {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return nullptr;
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    if (item.id == 0) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const std::wstring label = Wide(item.label);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_FTYPE | MIIM_STATE;
    info.dwTypeData = const_cast<wchar_t*>(label.c_str());
    if (item.kind == MenuItemKind::Submenu) {
      info.fMask |= MIIM_SUBMENU;
      info.hSubMenu = BuildMenu(item.items);
      info.fType = MFT_STRING;
    } else {
      info.fMask |= MIIM_ID;
      info.wID = static_cast<UINT>(item.id);
      // A choice shows as a radio item; an action has no check mark to read.
      info.fType = MFT_STRING | (item.kind == MenuItemKind::Choice ? MFT_RADIOCHECK : 0);
      info.fState = item.kind != MenuItemKind::Action && item.checked ? MFS_CHECKED : MFS_UNCHECKED;
    }
    InsertMenuItemW(menu, static_cast<UINT>(i), TRUE, &info);
  }
  return menu;
}

int ShowPopupMenu(Window* owner, const std::vector<MenuItem>& items, const Rect* below) {
  HMENU menu = BuildMenu(items);
  if (menu == nullptr) return 0;
  POINT at{};
  GetCursorPos(&at);
  HWND hwnd = owner != nullptr && !owner->destroyed ? owner->hwnd : nullptr;
  if (hwnd != nullptr) SetForegroundWindow(hwnd);
  if (hwnd != nullptr && below != nullptr) {
    // Opened from the keyboard: below the button, an item selected for the arrows (Down
    // once for the first, and once more for each item before it that is not a separator).
    at = {below->left, below->bottom};
    ClientToScreen(hwnd, &at);
    const size_t start = KeyboardStartItem(items);
    int downs = 0;
    for (size_t i = 0; i <= start && i < items.size(); ++i) downs += items[i].id != 0 ? 1 : 0;
    for (int i = 0; i < downs; ++i) PostMessageW(hwnd, WM_KEYDOWN, VK_DOWN, 0);
  }
  const int chosen = static_cast<int>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, hwnd, nullptr));
  DestroyMenu(menu);
  return chosen;
}

BoxResult ShowMessageBox(Window* owner, const std::string& title, const std::string& body, BoxIcon icon,
                         BoxButtons buttons, const std::string&) {
  const UINT type = (icon == BoxIcon::Warning ? MB_ICONWARNING : MB_ICONINFORMATION) |
                    (buttons == BoxButtons::YesNo ? MB_YESNO : MB_OK);
  HWND hwnd = owner != nullptr && !owner->destroyed ? owner->hwnd : nullptr;
  // Also runs its own message loop: events can reach the program before this returns.
  const int answer = MessageBoxW(hwnd, Wide(body).c_str(), Wide(title).c_str(), type);
  if (answer == IDYES) return BoxResult::Yes;
  if (answer == IDNO) return BoxResult::No;
  // Everything but Yes and No ends here, also a box that could not be shown.
  return BoxResult::Ok;
}

static void BackendSetAccessibleParts(Window* w, const std::vector<AccessiblePart>& parts, int focused) {
  if (w == nullptr || w->destroyed) return;
  if (w->accessible == nullptr) w->accessible = uia::MakeTree(w->hwnd);
  uia::SetParts(w->accessible, parts, focused);
}

IRawElementProviderSimple* AccessibleRoot(Window* w) { return w != nullptr ? uia::RootProvider(w->accessible) : nullptr; }

HWND WindowHandle(Window* w) { return w != nullptr ? w->hwnd : nullptr; }

static void BackendAnnounceText(Window* w, const std::string& text) {
  if (w != nullptr && !w->destroyed) uia::Announce(w->accessible, text);
}

static void BackendSetTooltips(Window* w, const std::vector<Tooltip>& tips) {
  if (w == nullptr || w->destroyed) return;
  if (w->tips == nullptr) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    w->tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, w->hwnd, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (w->tips == nullptr) return;
  }
  // The tools are the window's areas, numbered; the control watches the pointer itself.
  for (UINT id = 0; id < w->tipCount; ++id) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = w->hwnd;
    tool.uId = id;
    SendMessageW(w->tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  w->tipCount = 0;
  for (const Tooltip& tip : tips) {
    std::wstring text = Wide(tip.text);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = w->hwnd;
    tool.uId = w->tipCount;
    tool.rect = RECT{tip.area.left, tip.area.top, tip.area.right, tip.area.bottom};
    tool.lpszText = text.data();
    if (SendMessageW(w->tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool))) ++w->tipCount;
  }
}

static bool BackendSetClipboardText(Window* owner, const std::string& text) {
  const std::wstring wide = Wide(text);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
  if (memory == nullptr) return false;
  void* data = GlobalLock(memory);
  if (data == nullptr) {
    GlobalFree(memory);
    return false;
  }
  std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, static_cast<wchar_t*>(data));
  GlobalUnlock(memory);
  // Opened for the program's window: with no owner, SetClipboardData fails after
  // EmptyClipboard. Another program may hold it open for a moment: try again briefly.
  HWND hwnd = owner != nullptr && !owner->destroyed ? owner->hwnd : nullptr;
  bool opened = OpenClipboard(hwnd) != 0;
  for (int attempt = 0; !opened && attempt < 20; ++attempt) {
    Sleep(10);
    opened = OpenClipboard(hwnd) != 0;
  }
  if (!opened) {
    GlobalFree(memory);
    return false;
  }
  EmptyClipboard();
  const bool set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  CloseClipboard();
  if (!set) GlobalFree(memory);  // the clipboard owns it once set
  return set;
}

static bool BackendOpenUrl(const std::string& url) {
  const HINSTANCE result = ShellExecuteW(nullptr, L"open", Wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

const WindowExtras& BackendWindowExtras() {
  static const WindowExtras extras{
      .isFramed = BackendIsFramed,
      .windowPlacement = BackendWindowPlacement,
      .setMaximized = BackendSetMaximized,
      .setBorderless = BackendSetBorderless,
      .setTopmost = BackendSetTopmost,
      .focusAppWindow = BackendFocusAppWindow,
      .workAreaNearest = BackendWorkAreaNearest,
      .workAreaNearestRect = BackendWorkAreaNearestRect,
      .isOnPrimaryMonitor = BackendIsOnPrimaryMonitor,
      .setTooltips = BackendSetTooltips,
      .setAccessibleParts = BackendSetAccessibleParts,
      .announceText = BackendAnnounceText,
      .desktopPrefersDark = BackendDesktopPrefersDark,
      .desktopHighContrast = BackendDesktopHighContrast,
      .setClipboardText = BackendSetClipboardText,
      .openUrl = BackendOpenUrl,
  };
  return extras;
}

}  // namespace platform
