// The null window backend: every window call of platform/window.h on records in memory.
// Frames are exact (no window manager): the outer rectangle is the client area.
#include "platform/null/window_null.h"

#include <algorithm>
#include <deque>
#include <memory>

namespace platform {

// Simulates windows by changing their records and calling the installed procedure directly, on the
// caller's stack, through Dispatch. Moves and resizes go through SizeChanged, while showing or
// invalidating only sets needsPaint, which PaintIfNeeded later turns into a Paint event.
// RunMainLoop alternates app messages and paints until a pass finds neither or QuitMainLoop was
// called. Destroyed windows stay in gWindows, marked as such, so their pointers and records remain
// readable until null::Reset frees them. Menus and boxes take their answers from queues and return
// at once.
struct Window {
  null::WindowRecord record;
  DrawTarget* target = nullptr;
  bool needsPaint = false;
};

namespace {

WindowProc gProc = nullptr;
void* gUser = nullptr;
std::vector<std::unique_ptr<Window>> gWindows;
Rect gWork{0, 0, 1920, 1040};
unsigned gDpi = 96;
std::deque<int> gMenuAnswers;
std::deque<BoxResult> gBoxAnswers;
std::vector<null::MenuShown> gMenus;
std::vector<null::BoxShown> gBoxes;
std::string gClipboard;
bool gClipboardBusy = false;  // another program holds it
std::vector<std::string> gUrls;
int gQuitCode = -1;
bool gQuit = false;

// False means either that the procedure declined the event or that none is set, so null::Send
// gives Close its default handling in both cases.
bool Dispatch(Window* w, const WindowEvent& event) { return gProc != nullptr && gProc(w, event, gUser); }

// Stores the rectangle before sending Size, so a handler that calls ClientSize gets the new size.
// A pure move sends nothing: {0, 0, 800, 600} and {50, 50, 850, 650} are both 800 by 600.
void SizeChanged(Window* w, const Rect& outer) {
  const bool resized = outer.Width() != w->record.outer.Width() || outer.Height() != w->record.outer.Height();
  w->record.outer = outer;
  // The maximized and minimized flags must be updated before this call, or the temporary rectangle
  // would overwrite the one to go back to.
  if (!w->record.maximized && !w->record.minimized) w->record.normal = outer;
  if (resized) Dispatch(w, {.kind = EventKind::Size});
}

bool gPrefersDark = false;  // what the desktop asks for
HighContrast gHighContrast = HighContrast::Off;

}  // namespace

namespace null {

void Reset(const Rect& work, unsigned dpi) {
  gWindows.clear();
  gWork = work;
  gDpi = dpi;
  gMenuAnswers.clear();
  gBoxAnswers.clear();
  gMenus.clear();
  gBoxes.clear();
  gClipboard.clear();
  gClipboardBusy = false;
  gUrls.clear();
  gQuitCode = -1;
  gQuit = false;
  gPrefersDark = false;
  gHighContrast = HighContrast::Off;
}

void SetPrefersDark(bool dark) { gPrefersDark = dark; }
void SetHighContrast(HighContrast contrast) { gHighContrast = contrast; }

const WindowRecord* Record(Window* window) { return window ? &window->record : nullptr; }

std::vector<Window*> Windows() {
  std::vector<Window*> windows;
  for (const auto& w : gWindows)
    if (!w->record.destroyed) windows.push_back(w.get());
  return windows;
}

bool Send(Window* window, const WindowEvent& event) {
  if (window == nullptr || window->record.destroyed) return false;
  const bool handled = Dispatch(window, event);
  if (!handled && event.kind == EventKind::Close) DestroyAppWindow(window);  // the default handling
  return handled;
}

void Minimize(Window* window, bool minimized) {
  if (window == nullptr || window->record.minimized == minimized) return;
  // As on Windows, the tool windows a main window owns are hidden while it is minimized.
  if (!window->record.toolWindow)
    for (const auto& other : gWindows)
      if (other.get() != window && other->record.toolWindow) other->record.hiddenWithOwner = minimized;
  if (minimized) {
    window->record.minimized = true;
    SizeChanged(window, {-32000, -32000, -32000 + 160, -32000 + 28});
  } else {
    window->record.minimized = false;
    SizeChanged(window, window->record.maximized ? gWork : window->record.normal);
  }
}

void PaintIfNeeded(Window* window) {
  if (window == nullptr || window->record.destroyed || !window->needsPaint) return;
  // Cleared before the event, so an InvalidateWindow call from the paint handler asks for another
  // paint instead of being lost.
  window->needsPaint = false;
  Dispatch(window, {.kind = EventKind::Paint});
}

// Runs until no message is left and counts them whether or not they were handled; RunMainLoop uses
// the count to see if there was work.
int DeliverAppMessages() {
  int delivered = 0;
  AppMessage message;
  while (TakeAppMessage(message)) {
    WindowEvent event{.kind = EventKind::App};
    event.message = message;
    Dispatch(message.window, event);
    ++delivered;
  }
  return delivered;
}

void AnswerNextMenu(int id) { gMenuAnswers.push_back(id); }
void AnswerNextBox(BoxResult result) { gBoxAnswers.push_back(result); }
const std::vector<MenuShown>& MenusShown() { return gMenus; }
const std::vector<BoxShown>& BoxesShown() { return gBoxes; }
const std::string& ClipboardText() { return gClipboard; }
void SetClipboardBusy(bool busy) { gClipboardBusy = busy; }
const std::vector<std::string>& OpenedUrls() { return gUrls; }
int QuitCode() { return gQuitCode; }

}  // namespace null

bool InitWindowing() { return true; }
void SetWindowProc(WindowProc proc, void* user) {
  gProc = proc;
  gUser = user;
}

Window* CreateAppWindow(const std::string& title, bool toolWindow, int x, int y) {
  auto window = std::make_unique<Window>();
  window->record.title = title;
  window->record.toolWindow = toolWindow;
  // One pixel each way, so the first PlaceWindow with another size sends Size. Creation itself
  // sends no event.
  window->record.outer = {x, y, x + 1, y + 1};
  window->record.dpi = gDpi;
  gWindows.push_back(std::move(window));
  return gWindows.back().get();
}

void DestroyAppWindow(Window* w) {
  if (w == nullptr || w->record.destroyed) return;
  w->record.visible = false;
  // Marked before the event, so a handler that calls DestroyAppWindow again returns at once and
  // Destroy is sent once.
  w->record.destroyed = true;
  Dispatch(w, {.kind = EventKind::Destroy});
}

void ShowAppWindow(Window* w) {
  if (w == nullptr) return;
  w->record.visible = true;
  w->needsPaint = true;
}
void HideAppWindow(Window* w) {
  if (w != nullptr) w->record.visible = false;
}
bool IsAppWindowVisible(Window* w) {
  return w != nullptr && !w->record.destroyed && w->record.visible && !w->record.hiddenWithOwner;
}
unsigned WindowDpi(Window* w) { return w == nullptr ? 96 : w->record.dpi; }
Rect OuterRect(Window* w) { return w == nullptr ? Rect{} : w->record.outer; }
void ClientSize(Window* w, int& width, int& height) {
  width = w == nullptr ? 0 : w->record.outer.Width();
  height = w == nullptr ? 0 : w->record.outer.Height();
}
void PlaceWindow(Window* w, int x, int y, int clientWidth, int clientHeight) {
  if (w != nullptr) SizeChanged(w, {x, y, x + clientWidth, y + clientHeight});
}
void ClientSizeForOuter(Window*, const Rect& outer, int& width, int& height) {
  width = outer.Width();
  height = outer.Height();
}
void SetOuterRect(Window* w, const Rect& outer) {
  if (w != nullptr) SizeChanged(w, outer);
}
static Placement BackendWindowPlacement(Window* w) {
  if (w == nullptr) return {};
  const bool away = w->record.maximized || w->record.minimized;
  return {away ? w->record.normal : w->record.outer, w->record.maximized};
}
static void BackendSetMaximized(Window* w, bool maximized) {
  if (w == nullptr || w->record.maximized == maximized) return;
  if (maximized) {
    if (!w->record.minimized) w->record.normal = w->record.outer;
    w->record.maximized = true;
    SizeChanged(w, gWork);
  } else {
    w->record.maximized = false;
    SizeChanged(w, w->record.normal);
  }
}
static bool BackendDesktopPrefersDark() { return gPrefersDark; }
static HighContrast BackendDesktopHighContrast() { return gHighContrast; }
static void BackendSetTooltips(Window* w, const std::vector<Tooltip>& tips) {
  if (w != nullptr) w->record.tooltips = tips;
}
static void BackendSetAccessibleParts(Window* w, const std::vector<AccessiblePart>& parts, int focused) {
  if (w == nullptr) return;
  w->record.accessibleParts = parts;
  w->record.accessibleFocus = focused;
}
static void BackendAnnounceText(Window* w, const std::string& text) {
  if (w != nullptr) w->record.announcements.push_back(text);
}
void MoveWindowTo(Window* w, int x, int y) {
  if (w == nullptr) return;
  const Rect r = w->record.outer;
  SizeChanged(w, {x, y, x + r.Width(), y + r.Height()});
}
static void BackendSetBorderless(Window* w, bool borderless) {
  if (w != nullptr) w->record.borderless = borderless;
}
static void BackendSetTopmost(Window* w, bool topmost) {
  if (w != nullptr) w->record.topmost = topmost;
}
void InvalidateWindow(Window* w) {
  if (w == nullptr) return;
  ++w->record.invalidations;
  w->needsPaint = true;
}
bool PrimaryWorkArea(Rect& work) {
  work = gWork;
  return true;
}
void SetWindowTarget(Window* w, DrawTarget* target) {
  if (w != nullptr) w->target = target;
}

// The interval is ignored and no timer ever fires from here; the id is kept once, even when the
// timer is set again.
void SetAppTimer(Window* w, int id, unsigned) {
  if (w == nullptr) return;
  std::vector<int>& timers = w->record.timers;
  if (std::find(timers.begin(), timers.end(), id) == timers.end()) timers.push_back(id);
}
void KillAppTimer(Window* w, int id) {
  if (w == nullptr) return;
  std::vector<int>& timers = w->record.timers;
  timers.erase(std::remove(timers.begin(), timers.end(), id), timers.end());
}

// The loop delivers app messages and paints until QuitMainLoop; with nothing to do it
// ends, since no event can come from anywhere else.
int RunMainLoop() {
  while (!gQuit) {
    bool busy = null::DeliverAppMessages() > 0;
    // Windows returns a separate list, so a handler may create or destroy windows during this
    // walk. Quitting is checked between passes, so a quit during message delivery still lets this
    // pass paint.
    for (Window* w : null::Windows()) {
      busy = busy || w->needsPaint;
      null::PaintIfNeeded(w);
    }
    // A paint counts as work, since its handler may have queued messages or invalidated a window;
    // one more pass finds out.
    if (!busy) break;
  }
  // The code is still -1 when the loop ran out of work without QuitMainLoop, which counts as a
  // normal exit with 0.
  return gQuitCode < 0 ? 0 : gQuitCode;
}
void QuitMainLoop(int code) {
  gQuit = true;
  gQuitCode = code;
}

// The items of a menu and of its submenus, in order, without the submenus' own items.
static void Flatten(const std::vector<MenuItem>& items, std::vector<MenuItem>& into) {
  for (const MenuItem& item : items) {
    if (item.kind == MenuItemKind::Submenu) Flatten(item.items, into);
    else into.push_back(item);
  }
}

int ShowPopupMenu(Window* owner, const std::vector<MenuItem>& items, const Rect* at) {
  int chosen = 0;
  if (!gMenuAnswers.empty()) {
    chosen = gMenuAnswers.front();
    gMenuAnswers.pop_front();
  }
  std::vector<MenuItem> leaves;
  Flatten(items, leaves);
  gMenus.push_back({owner, std::move(leaves), chosen, at != nullptr, at != nullptr ? KeyboardStartItem(items) : 0, items});
  return chosen;
}

BoxResult ShowMessageBox(Window*, const std::string& title, const std::string& body, BoxIcon icon, BoxButtons buttons,
                         const std::string& role) {
  gBoxes.push_back({title, body, role, icon, buttons});
  if (!gBoxAnswers.empty()) {
    const BoxResult answer = gBoxAnswers.front();
    gBoxAnswers.pop_front();
    return answer;
  }
  // With no queued answer, a Yes/No box is accepted and any other returns Ok.
  return buttons == BoxButtons::YesNo ? BoxResult::Yes : BoxResult::Ok;
}

static bool BackendSetClipboardText(Window* /*owner*/, const std::string& text) {
  if (gClipboardBusy) return false;
  gClipboard = text;
  return true;
}

static bool BackendOpenUrl(const std::string& url) {
  gUrls.push_back(url);
  return true;
}

const WindowExtras& BackendWindowExtras() {
  static const WindowExtras extras{
      .windowPlacement = BackendWindowPlacement,
      .setMaximized = BackendSetMaximized,
      .setBorderless = BackendSetBorderless,
      .setTopmost = BackendSetTopmost,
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
