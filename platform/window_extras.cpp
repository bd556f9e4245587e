// The optional window functions: the backend's where it has them, else their defaults;
// and the rules every backend's menus follow.
#include "platform/window.h"

#include <optional>

namespace platform {

void SetDisplayLostHandler(void (*lost)()) {
  if (auto f = BackendWindowExtras().setDisplayLostHandler) f(lost);
}

bool IsFramed(Window* window) {
  auto f = BackendWindowExtras().isFramed;
  return f ? f(window) : true;
}

Placement WindowPlacement(Window* window) {
  if (auto f = BackendWindowExtras().windowPlacement) return f(window);
  return {OuterRect(window), false};
}

void SetMaximized(Window* window, bool maximized) {
  if (auto f = BackendWindowExtras().setMaximized) f(window, maximized);
}

void SetBorderless(Window* window, bool borderless) {
  if (auto f = BackendWindowExtras().setBorderless) f(window, borderless);
}

void SetTopmost(Window* window, bool topmost) {
  if (auto f = BackendWindowExtras().setTopmost) f(window, topmost);
}

void FocusAppWindow(Window* window) {
  if (auto f = BackendWindowExtras().focusAppWindow) f(window);
}

bool WorkAreaNearest(Window* window, Rect& work) {
  auto f = BackendWindowExtras().workAreaNearest;
  return f ? f(window, work) : PrimaryWorkArea(work);
}

bool WorkAreaNearestRect(const Rect& rect, Rect& work) {
  auto f = BackendWindowExtras().workAreaNearestRect;
  return f ? f(rect, work) : PrimaryWorkArea(work);
}

bool IsOnPrimaryMonitor(Window* window) {
  auto f = BackendWindowExtras().isOnPrimaryMonitor;
  return f ? f(window) : true;
}

void SetTooltips(Window* window, const std::vector<Tooltip>& tips) {
  if (auto f = BackendWindowExtras().setTooltips) f(window, tips);
}

void SetAccessibleParts(Window* window, const std::vector<AccessiblePart>& parts, int focused) {
  if (auto f = BackendWindowExtras().setAccessibleParts) f(window, parts, focused);
}

void AnnounceText(Window* window, const std::string& text) {
  if (auto f = BackendWindowExtras().announceText) f(window, text);
}

bool DesktopPrefersDark() {
  auto f = BackendWindowExtras().desktopPrefersDark;
  return f ? f() : false;
}

HighContrast DesktopHighContrast() {
  auto f = BackendWindowExtras().desktopHighContrast;
  return f ? f() : HighContrast::Off;
}

bool SetClipboardText(Window* owner, const std::string& text) {
  auto f = BackendWindowExtras().setClipboardText;
  return f ? f(owner, text) : false;
}

bool OpenUrl(const std::string& url) {
  auto f = BackendWindowExtras().openUrl;
  return f ? f(url) : false;
}

size_t KeyboardStartItem(const std::vector<MenuItem>& items) {
  std::optional<int> group;
  bool oneGroup = true;
  size_t checked = items.size(), first = items.size();
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].id != 0 && first == items.size()) first = i;
    if (items[i].id == 0 || items[i].kind != MenuItemKind::Choice) continue;
    if (group && *group != items[i].group) oneGroup = false;
    group = items[i].group;
    if (items[i].checked && checked == items.size()) checked = i;
  }
  return oneGroup && checked != items.size() ? checked : first;
}

}  // namespace platform
