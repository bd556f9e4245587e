// The GTK window backend's shared parts: the window record, and what its accessibility
// code (accessible_atk.cpp) and its window code (window_gtk.cpp) give each other.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/window.h"

namespace platform {

struct Window {
  GtkWidget* window = nullptr;
  GtkWidget* area = nullptr;
  bool tool = false;
  DrawTarget* target = nullptr;
  std::set<int> heldKeys;  // keys down, to tell repeats from presses
  int insetLeft = 0, insetTop = 0, insetRight = 0, insetBottom = 0;
  bool borderless = false;
  bool framed = false;  // insets measured
  // The last placement asked for; re-asked when the window manager answers with another
  // size while it is still changing the frame (decorations switched on or off).
  int wantX = 0, wantY = 0, wantWidth = 0, wantHeight = 0;
  gint64 wantUntil = 0;
  unsigned dpi = 96;
  // The window manager's state, and the outer rectangle the window last had in none of
  // the maximized, minimized, full-screen or tiled states, framed (the strip's band is not
  // a place to go back to) and not about to be maximized at the program's request.
  GdkWindowState state = static_cast<GdkWindowState>(0);
  bool maximizeAsked = false;  // asked for before the window manager answered
  bool haveNormal = false;
  Rect normal;
  std::map<int, guint> timers;
  std::vector<Tooltip> tips;  // client pixels
  std::vector<AtkObject*> parts;  // what a screen reader finds (SetAccessibleParts)
  // What is announced: a notification in a status bar, after the parts (AnnounceText).
  AtkObject* statusBar = nullptr;
  AtkObject* notice = nullptr;
  bool destroyed = false;
};

namespace gtk {

// The window procedure's answer to an event of `w` (window_gtk.cpp).
bool Dispatch(Window* w, const WindowEvent& event);
// The window's scale factor (1 for none).
int ScaleOf(const Window* w);
// Whether `w` is a window not destroyed yet.
bool IsLive(Window* w);
// The drawing area each window draws in: its accessible lists the window's parts.
GType AppAreaType();
// Lets go of a window's accessible children, as it is destroyed.
void ForgetParts(Window* w);
// The optional accessibility functions of platform/window.h.
void SetAccessibleParts(Window* w, const std::vector<AccessiblePart>& parts, int focused);
void AnnounceText(Window* w, const std::string& text);

}  // namespace gtk
}  // namespace platform
