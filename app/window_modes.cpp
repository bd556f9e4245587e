// Window modes: the strip band, the pin, the typing window's placement, DPI changes.
#include <algorithm>
#include <cstdint>

#include "app/app_state.h"
#include "app/diagnostics.h"

namespace veltrano {

// Sizes and places the main window and the typing window, in pixels scaled from a 96 dpi layout.
// The main window is centred and shrunk to fit its work area, or becomes a band along the bottom
// edge, while its normal rectangle waits in the app state for the way back. The typing window
// reopens where it was last hidden if that place is still fully on a work area. DPI changes go
// through the same state, so the strip and restore flags must be set before the window calls that
// can cause one.
int MulDiv(int value, int numerator, int denominator) {
  if (denominator == 0) return -1;
  // The product is taken in 64 bits, because two large ints would overflow before the division
  // brought them back into range.
  const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
  // Rounded to the nearest integer, halves away from zero.
  const std::int64_t half = (product >= 0) == (denominator > 0) ? denominator / 2 : -denominator / 2;
  // Integer division cuts toward zero, so the added half has the sign of the quotient: 5 * 1 / 2
  // gives (5 + 1) / 2 = 3, and -5 * 1 / 2 gives (-5 - 1) / 2 = -3.
  return static_cast<int>((product + half) / denominator);
}

// Limits the drawing scale to the smaller of the width and height ratios, so the whole layout fits
// in the client area in both directions.
void FitLayoutScale(AppState& app, platform::Window* window) {
  const bool typing = window == app.typingWindow;
  DrawContext& context = typing ? app.typingContext : app.mainContext;
  int width = 0, height = 0;
  platform::ClientSize(window, width, height);
  // The main layout does not apply to the strip, and a window without area gives no usable ratio,
  // so both store 0 instead.
  if ((!typing && app.strip) || width <= 0 || height <= 0) {
    context.scaleLimit = 0;
    return;
  }
  context.scaleLimit = std::min(static_cast<float>(width) / (typing ? kTypingLayoutWidth : kMainLayoutWidth),
                                static_cast<float>(height) / (typing ? kTypingLayoutHeight : kMainLayoutHeight));
}

// Shrinks the client size to fit the work area, keeping the layout's proportions. A return of
// false leaves clientW and clientH as they came in. For a layout of 800x400 in a room of 600x400
// the scale is min(0.75, 1) = 0.75, giving 600x300.
bool FitClientToWorkArea(platform::Window* window, const platform::Rect& work, int layoutW, int layoutH,
                         int& clientW, int& clientH) {
  int roomW = 0, roomH = 0;
  platform::ClientSizeForOuter(window, work, roomW, roomH);
  if (!platform::IsFramed(window)) {
    // Until the window manager has framed it, leave room for a frame of common size.
    roomW -= kFrameGuessWidth;
    roomH -= kFrameGuessHeight;
  }
  // With no room at all the size is left alone, since scaling to it would give nothing useful.
  if (roomW <= 0 || roomH <= 0 || (clientW <= roomW && clientH <= roomH)) return false;
  const double scale = std::min(static_cast<double>(roomW) / layoutW, static_cast<double>(roomH) / layoutH);
  // The cast rounds down, which stays inside the room; the lower bound of 1 keeps a very small
  // room from giving an empty window.
  clientW = std::max(1, static_cast<int>(layoutW * scale));
  clientH = std::max(1, static_cast<int>(layoutH * scale));
  return true;
}

bool PlaceMainWindow(AppState& app, const platform::Rect& work, unsigned dpi, platform::Rect& placed) {
  int w = MulDiv(kMainLayoutWidth, static_cast<int>(dpi), 96);
  int h = MulDiv(kMainLayoutHeight, static_cast<int>(dpi), 96);
  return PlaceMainWindowAt(app, work, w, h, placed);
}

// Returns whether the size had to be shrunk. The rectangle in placed is the one asked for, not one
// read back from the window.
bool PlaceMainWindowAt(AppState& app, const platform::Rect& work, int w, int h, platform::Rect& placed) {
  // The max keeps a window larger than the work area at its top left corner instead of starting
  // outside it.
  int x = work.left + std::max(0, (work.Width() - w) / 2);
  int y = work.top + std::max(0, (work.Height() - h) / 2);
  const bool shrunk = FitClientToWorkArea(app.mainWindow, work, kMainLayoutWidth, kMainLayoutHeight, w, h);
  // The first position was worked out for the old size, so a shrunk window is centred again, this
  // time in the client room left inside the frame.
  if (shrunk) {
    int roomW = 0, roomH = 0;
    platform::ClientSizeForOuter(app.mainWindow, work, roomW, roomH);
    x = work.left + std::max(0, (roomW - w) / 2);
    y = work.top + std::max(0, (roomH - h) / 2);
  }
  platform::PlaceWindow(app.mainWindow, x, y, w, h);
  placed = {x, y, x + w, y + h};
  return shrunk;
}

void SetStripMode(AppState& app, bool on) {
  if (on == app.strip || app.mainWindow == nullptr) return;
  platform::Window* main = app.mainWindow;
  if (on) {
    // The strip takes the normal window's place; a maximized window is restored first
    // and maximized again when it comes back.
    const platform::Placement placement = platform::WindowPlacement(main);
    app.savedWindowRect = placement.normal;
    app.savedMaximized = placement.maximized;
    if (placement.maximized) platform::SetMaximized(main, false);
    app.strip = true;
    platform::SetBorderless(main, true);
    platform::Rect work;
    if (!platform::WorkAreaNearest(main, work)) work = app.savedWindowRect;
    const unsigned dpi = platform::WindowDpi(main);
    const int h = MulDiv(100, static_cast<int>(dpi), 96);
    const platform::Rect band{work.left, work.bottom - h, work.right, work.bottom};
    platform::SetOuterRect(main, band);
    platform::SetTopmost(main, true);
    platform::ShowAppWindow(main);
    WriteTraceFormat(256, "SetStripMode(1): dpi=%u scale=%.2f win=(%d,%d,%d,%d) client=(%d,%d)\n", dpi, dpi / 96.0,
                     band.left, band.top, band.right, band.bottom, band.Width(), band.Height());
  } else {
    app.strip = false;
    platform::SetBorderless(main, false);
    app.restoringFromStrip = true;
    platform::SetOuterRect(main, app.savedWindowRect);
    if (app.savedMaximized) platform::SetMaximized(main, true);
    platform::SetTopmost(main, app.choices.pinned);
    platform::ShowAppWindow(main);
    app.restoringFromStrip = false;
    const platform::Rect r = app.savedWindowRect;
    int width = 0, height = 0;
    platform::ClientSizeForOuter(main, r, width, height);
    WriteTraceFormat(256, "SetStripMode(0): win=(%d,%d,%d,%d) client=(%d,%d)\n", r.left, r.top, r.right, r.bottom,
                     width, height);
  }
  CreateWindowTarget(app.mainContext);
  platform::InvalidateWindow(main);
}

void TogglePinned(AppState& app) {
  app.choices.pinned = !app.choices.pinned;
  if (!app.strip) platform::SetTopmost(app.mainWindow, app.choices.pinned);
  WriteTraceFormat(128, "TogglePinned: pinned=%d stripMode=%d\n", app.choices.pinned ? 1 : 0, app.strip ? 1 : 0);
  platform::InvalidateWindow(app.mainWindow);
}

namespace {

// Where the virtual keyboard window was put, if all of it still lies on a work area.
bool TypingPlaceKept(const AppState& app, const platform::Rect& typing, int& x, int& y) {
  if (!app.typingPlaced) return false;
  const platform::Rect r = app.typingRect;
  // The corner is the remembered one but the size is the window's present size, so a window that
  // has grown since is checked as it will really appear.
  const platform::Rect wanted{r.left, r.top, r.left + typing.Width(), r.top + typing.Height()};
  platform::Rect work;
  if (!platform::WorkAreaNearestRect(wanted, work) || wanted.left < work.left || wanted.top < work.top ||
      wanted.right > work.right || wanted.bottom > work.bottom)
    return false;
  x = wanted.left;
  y = wanted.top;
  return true;
}

// The first place: centred under the main window, else over it, else along the work
// area's bottom edge, where it covers only the bottom of the main window (the keyboard),
// never the chord above.
void FirstTypingPlace(const AppState& app, const platform::Rect& typing, int& x, int& y) {
  constexpr int kGap = 8;
  const platform::Rect m = platform::OuterRect(app.mainWindow);
  const int tw = typing.Width(), th = typing.Height();
  platform::Rect work;
  if (!platform::WorkAreaNearest(app.mainWindow, work)) work = m;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow. A window wider than the work area then starts at its left edge.
  x = std::clamp(m.left + (m.Width() - tw) / 2, work.left, std::max(work.left, work.right - tw));
  // With the main window from 300 to 700, a height of 200 and a work area ending at 1000, 700 + 8
  // + 200 fits and y is 708. If the area runs from 0 to 900 it does not fit, and y becomes 300 - 8
  // - 200 = 92.
  if (m.bottom + kGap + th <= work.bottom) y = m.bottom + kGap;
  else if (m.top - kGap - th >= work.top) y = m.top - kGap - th;
  else y = std::max(work.top, work.bottom - th);
}

}  // namespace

void HideTyping(AppState& app) {
  if (app.typingWindow == nullptr) return;
  ReleaseAll(app.typingKeyboard, app.noteState);
  app.typingRect = platform::OuterRect(app.typingWindow);  // where it opens next time
  app.typingPlaced = true;
  app.typingOpen = false;
  platform::HideAppWindow(app.typingWindow);
}

void ToggleTyping(AppState& app) {
  platform::Window* typing = app.typingWindow;
  if (typing == nullptr) return;
  if (platform::IsAppWindowVisible(typing)) {
    HideTyping(app);
    WriteTrace("ToggleTyping: hide\n");
  } else {
    const platform::Rect t = platform::OuterRect(typing);
    int x = 0, y = 0;
    if (!TypingPlaceKept(app, t, x, y)) FirstTypingPlace(app, t, x, y);
    const int tw = t.Width(), th = t.Height();
    platform::MoveWindowTo(typing, x, y);
    platform::ShowAppWindow(typing);
    app.typingOpen = true;
    const bool topmost = app.choices.pinned || app.strip;
    platform::SetTopmost(typing, topmost);
    platform::InvalidateWindow(typing);
    platform::FocusAppWindow(app.mainWindow);
    WriteTraceFormat(160, "ToggleTyping: show at %d,%d size %dx%d topmost=%d\n", x, y, tw, th, topmost ? 1 : 0);
  }
  if (app.mainWindow) platform::InvalidateWindow(app.mainWindow);
}

void HandleDpiChange(AppState& app, platform::Window* window, unsigned dpi, const platform::Rect& suggested) {
  const bool typing = window == app.typingWindow;
  platform::Rect r = suggested;
  if (typing) {
    platform::SetOuterRect(window, r);
  } else {
    platform::Rect work;
    // The strip ignores the suggested size: it takes the full width of the work area nearest to
    // the suggestion, with its height worked out from the new dpi. If no work area is found, the
    // suggestion is used as it is.
    if (app.strip && platform::WorkAreaNearestRect(r, work)) {
      r = work;
      r.top = work.bottom - MulDiv(100, static_cast<int>(dpi), 96);
    }
    if (!app.restoringFromStrip) platform::SetOuterRect(window, r);
  }
  platform::InvalidateWindow(window);
  int width = 0, height = 0;
  platform::ClientSize(window, width, height);
  WriteTraceFormat(160, "WM_DPICHANGED: typing=%d dpi=%u client=%dx%d strip=%d\n", typing ? 1 : 0, dpi, width, height,
                   app.strip ? 1 : 0);
}

}  // namespace veltrano
