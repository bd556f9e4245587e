/*
 * Puts up a bare native window for a plug-in view to live in, sends it clicks and size changes,
 * and reads its pixels back. Each platform half defines its own Parts, which owns the handles that
 * the constructor fills. A failure there shows only through Ready, so ask it before the other
 * calls. Shows then alternates the caller's tick with a look at the real picture until the colours
 * match or time runs out.
 */
#include "tests/plugin/test_window.h"

#include <cstdlib>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <X11/Xlib.h>

#include "tests/e2e/gui_session.h"
#include "tests/support/process.h"
#include "tests/support/png.h"
#endif

namespace veltrano::test {

bool Near(std::uint32_t pixel, std::uint32_t rgb) {
  // The top byte of both values is ignored. The casts to int matter because an unsigned difference
  // would wrap: 0x1b against 0x1e differs by 3 and passes, against 0x1f by 4 and fails.
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) > 3) return false;
  return true;
}

#ifdef _WIN32

struct TestWindow::Parts {
  HWND window = nullptr;
};

TestWindow::TestWindow(int width, int height) : parts_(new Parts) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"VeltranoTestHost";
  // For a second window in the same process the class is already registered; this call then fails,
  // and the creation below works with the first registration.
  RegisterClassW(&windowClass);
  parts_->window = CreateWindowExW(0, L"VeltranoTestHost", L"test host", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                                   nullptr, nullptr, windowClass.hInstance, nullptr);
}

TestWindow::~TestWindow() {
  if (parts_->window != nullptr) DestroyWindow(parts_->window);
}

bool TestWindow::Ready() const { return parts_->window != nullptr; }
std::uintptr_t TestWindow::Handle() const { return reinterpret_cast<std::uintptr_t>(parts_->window); }

bool TestWindow::Shows(const std::function<void()>& tick, std::initializer_list<ColourAt> colours, const std::string&) {
  // The screen's pixels: the window sits at the top left.
  auto pixel = [](int x, int y) {
    HDC screen = GetDC(nullptr);
    const COLORREF color = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    // COLORREF keeps red in the low byte and blue in the high one, so the channels are put back
    // into 0xRRGGBB order for Near.
    return static_cast<std::uint32_t>(GetRValue(color)) << 16 | GetGValue(color) << 8 | GetBValue(color);
  };
  auto showing = [&] {
    for (const ColourAt& c : colours)
      if (!Near(pixel(c.x, c.y), c.rgb)) return false;
    return true;
  };
  bool shown = false;
  for (int i = 0; i < 1500 && !shown; ++i) {  // up to 30 s
    // The null window asks for messages of every window on this thread, so child windows the
    // plug-in made here are served too.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    tick();
    shown = showing();
    if (!shown) Sleep(20);
  }
  // VELTRANO_HOLD_UI_MS keeps the window up a while, to look at it or take a screenshot.
  const char* hold = std::getenv("VELTRANO_HOLD_UI_MS");
  for (int waited = 0; hold != nullptr && waited < std::atoi(hold); waited += 20) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    tick();
    Sleep(20);
  }
  return shown;
}

void TestWindow::Click(int x, int y) {
  POINT point{x, y};
  HWND child = ChildWindowFromPoint(parts_->window, point);
  // SendMessageW returns only after the window procedure has handled the press, so a caller can
  // look for its effect at once.
  SendMessageW(child != nullptr ? child : parts_->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
}

void TestWindow::Resize(int width, int height) {
  SetWindowPos(parts_->window, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE);
}

#else

struct TestWindow::Parts {
  Desktop desktop{1280, 800};
  Display* display = nullptr;
  Window window = 0;
  TempDir dir;
};

TestWindow::TestWindow(int width, int height) : parts_(new Parts) {
  if (!parts_->desktop.Ready()) return;
  setenv("DISPLAY", parts_->desktop.display.c_str(), 1);  // the plug-in's own connection goes there
  parts_->display = XOpenDisplay(parts_->desktop.display.c_str());
  if (parts_->display == nullptr) return;
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  parts_->window = XCreateWindow(parts_->display, DefaultRootWindow(parts_->display), 0, 0, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect, &attributes);
  XMapWindow(parts_->display, parts_->window);
  // Waits until the server has made and mapped the window, because other connections use its id
  // next: the plug-in's own and the screenshot tool's.
  XSync(parts_->display, False);
}

TestWindow::~TestWindow() {
  // This comes before parts_ destroys the Desktop, so the connection is closed first.
  if (parts_->display != nullptr) XCloseDisplay(parts_->display);
}

bool TestWindow::Ready() const { return parts_->display != nullptr; }
std::uintptr_t TestWindow::Handle() const { return parts_->window; }

bool TestWindow::Shows(const std::function<void()>& tick, std::initializer_list<ColourAt> colours, const std::string& name) {
  const std::string shot = parts_->dir.File(name + ".png");
  const std::string id = std::to_string(parts_->window);
  const bool shown = WaitFor(
      [&] {
        // The tick comes first, so each attempt photographs what the timers have just done; a
        // picture that can't be read counts as not shown yet.
        tick();
        parts_->desktop.X({"import", "-window", id, shot});
        Png png(shot);
        if (!png) return false;
        for (const ColourAt& c : colours)
          if (!Near(png.At(c.x, c.y), c.rgb)) return false;
        return true;
      },
      10000);
  // Also done after a time-out, which leaves the last picture to look at when a test fails.
  if (const char* keep = std::getenv("VELTRANO_KEEP_SCREENSHOTS"); keep != nullptr && FileExists(shot))
    std::filesystem::copy_file(shot, std::string(keep) + "/" + name + ".png", std::filesystem::copy_options::overwrite_existing);
  return shown;
}

void TestWindow::Click(int x, int y) {
  parts_->desktop.X({"xdotool", "mousemove", "--window", std::to_string(parts_->window), std::to_string(x),
                     std::to_string(y), "click", "1"});
}

void TestWindow::Resize(int width, int height) {
  XResizeWindow(parts_->display, parts_->window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(parts_->display, False);
}

#endif

}  // namespace veltrano::test
