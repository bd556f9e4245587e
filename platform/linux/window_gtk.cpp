// Windows on GTK 3 (X11): a GtkWindow with a drawing area each, events translated for
// the one window procedure, the GLib main loop, timers, menus and message dialogs.
// Sizes are physical pixels: GTK's logical units times the window's scale factor.
//
// The window record is in window_gtk.h, the accessibility code in accessible_atk.cpp.
//
// Index: [Key codes] [Signals] [Windows] [Monitors] [Loop and timers] [Menus and boxes]
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gtk/gtk-a11y.h>

#include <cstring>
#include <sys/eventfd.h>
#include <unistd.h>
#ifdef GDK_WINDOWING_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>

#include "platform/key_positions.h"
#include "platform/linux/cairo_target.h"
#include "platform/resource_ids.h"
#include "platform/linux/window_gtk.h"
#include "platform/window.h"

namespace platform {

using gtk::Dispatch;
using gtk::ScaleOf;


namespace {

WindowProc gProc = nullptr;
// The frame last measured on a decorated window: the best guess for a window that the
// window manager has not framed yet.
int gFrameLeft = 0, gFrameTop = 0, gFrameRight = 0, gFrameBottom = 0;
void* gUser = nullptr;
int gExitCode = 0;
// True from the first wake-up until the main thread starts to drain, so that many posts cost one
// write to the eventfd.
std::atomic<bool> gDrainScheduled{false};
// The windows created and not yet deleted. Late callbacks and queued messages look their pointer
// up here before they follow it.
std::set<Window*> gWindows;



double FontDpi() {
  GdkScreen* screen = gdk_screen_get_default();
  const double dpi = screen ? gdk_screen_get_resolution(screen) : -1;
  // GDK gives -1 when no font resolution is set; 96 is used then.
  return dpi > 0 ? dpi : 96.0;
}

// Joins the window's whole-number scale and the font resolution: scale 2 at 96 gives 192, and
// scale 1 at 120 gives 120.
unsigned ComputeDpi(const Window* w) { return static_cast<unsigned>(std::lround(ScaleOf(w) * FontDpi())); }

void ForgetHeldKeys() {
  for (Window* w : gWindows) w->heldKeys.clear();
}

// [Key codes]
int VirtualKey(const GdkEventKey* key) {
  const guint v = gdk_keyval_to_lower(key->keyval);
  if (v >= GDK_KEY_a && v <= GDK_KEY_z) return 0x41 + static_cast<int>(v - GDK_KEY_a);
  if (v >= GDK_KEY_0 && v <= GDK_KEY_9) return 0x30 + static_cast<int>(v - GDK_KEY_0);
  if (v >= GDK_KEY_F1 && v <= GDK_KEY_F12) return 0x70 + static_cast<int>(v - GDK_KEY_F1);
  switch (v) {
    case GDK_KEY_semicolon:
    case GDK_KEY_colon: return 0xBA;
    case GDK_KEY_apostrophe:
    case GDK_KEY_quotedbl: return 0xDE;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: return 0x09;
    case GDK_KEY_Escape: return 0x1B;
    case GDK_KEY_Menu: return 0x5D;
    case GDK_KEY_space: return 0x20;
    case GDK_KEY_Return: return 0x0D;
    default: return 0;
  }
}

// [Signals]
gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  Window* w = static_cast<Window*>(data);
  WindowEvent event{EventKind::Paint};
  // The procedure draws into the target's surface first; only then is that surface copied to the
  // screen. The target is read after the call, so one set during Paint is used at once.
  Dispatch(w, event);
  if (w->target != nullptr && w->target->surface != nullptr) {
    const double scale = ScaleOf(w);
    cairo_save(cr);
    // GTK has scaled the context to logical units, while the surface is in physical pixels.
    // Undoing the scale maps them one to one: at scale 2, 800 surface pixels cover 400 units.
    cairo_scale(cr, 1.0 / scale, 1.0 / scale);
    cairo_set_source_surface(cr, w->target->surface, 0, 0);
    // Replaces what is there, alpha included, instead of blending over it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  return TRUE;
}

void OnSizeAllocate(GtkWidget*, GdkRectangle*, gpointer data) {
  // Carries no numbers; ClientSize gives the current ones.
  WindowEvent event{EventKind::Size};
  Dispatch(static_cast<Window*>(data), event);
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  WindowEvent event{EventKind::Close};
  return Dispatch(static_cast<Window*>(data), event) ? TRUE : FALSE;  // FALSE: GTK destroys it
}

void OnDestroy(GtkWidget*, gpointer data) {
  Window* w = static_cast<Window*>(data);
  // Set before the event goes out, so that window functions called from the Destroy handler return
  // early instead of using dying widgets.
  w->destroyed = true;
  // The timer callbacks hold this window's pointer and would otherwise keep firing after it is
  // gone.
  for (const auto& [id, source] : w->timers) g_source_remove(source);
  w->timers.clear();
  WindowEvent event{EventKind::Destroy};
  Dispatch(w, event);
}

void FillModifiers(WindowEvent& event, guint state) {
  // GDK reports the modifiers as they were just before the event, so the press of Ctrl itself does
  // not yet count as ctrl.
  event.ctrl = (state & GDK_CONTROL_MASK) != 0;
  event.shift = (state & GDK_SHIFT_MASK) != 0;
  event.alt = (state & GDK_MOD1_MASK) != 0;
}

// X keycodes (and Wayland's) are the evdev key codes plus 8; evdev codes are PC scan codes.
int PhysicalKey(const GdkEventKey* key) { return key->hardware_keycode >= 8 ? UsKeyAtScanCode(key->hardware_keycode - 8) : 0; }

gboolean OnKeyPress(GtkWidget*, GdkEventKey* key, gpointer data) {
  Window* w = static_cast<Window*>(data);
  WindowEvent event{EventKind::KeyDown};
  event.key = VirtualKey(key);
  event.physical = PhysicalKey(key);
  FillModifiers(event, key->state);
  // A key with neither code is left to GTK.
  if (event.key == 0 && event.physical == 0) return FALSE;
  // insert reports false when the key is already in the set, which means auto-repeat. The physical
  // position is preferred because it stays the same when Shift or the layout changes between press
  // and release.
  event.repeat = !w->heldKeys.insert(event.physical != 0 ? event.physical : event.key).second;
  return Dispatch(w, event) ? TRUE : FALSE;
}

gboolean OnKeyRelease(GtkWidget*, GdkEventKey* key, gpointer data) {
  Window* w = static_cast<Window*>(data);
  WindowEvent event{EventKind::KeyUp};
  event.key = VirtualKey(key);
  event.physical = PhysicalKey(key);
  FillModifiers(event, key->state);
  if (event.key == 0 && event.physical == 0) return FALSE;
  // Must choose the key the same way as OnKeyPress, or the entry would stay and the next real
  // press would look like a repeat.
  w->heldKeys.erase(event.physical != 0 ? event.physical : event.key);
  return Dispatch(w, event) ? TRUE : FALSE;
}

gboolean OnButtonPress(GtkWidget*, GdkEventButton* button, gpointer data) {
  Window* w = static_cast<Window*>(data);
  // GTK reports a double click as an extra event type besides the ordinary presses; dropping it
  // keeps one ButtonDown for each press. Only the left (1) and right (3) buttons are passed on.
  if (button->type != GDK_BUTTON_PRESS || (button->button != 1 && button->button != 3)) return FALSE;
  WindowEvent event{EventKind::ButtonDown};
  event.button = static_cast<int>(button->button);
  const int scale = ScaleOf(w);
  // Logical units to physical pixels: 10.75 at scale 2 is 21. floor, unlike a plain cast, keeps a
  // point just left of the window negative: -0.25 becomes -1 and not 0.
  event.x = static_cast<int>(std::floor(button->x * scale));
  event.y = static_cast<int>(std::floor(button->y * scale));
  FillModifiers(event, button->state);
  return Dispatch(w, event) ? TRUE : FALSE;
}

gboolean OnButtonRelease(GtkWidget*, GdkEventButton* button, gpointer data) {
  Window* w = static_cast<Window*>(data);
  // Only the left button has a release event, though the right one has a press.
  if (button->button != 1) return FALSE;
  WindowEvent event{EventKind::ButtonUp};
  const int scale = ScaleOf(w);
  event.x = static_cast<int>(std::floor(button->x * scale));
  event.y = static_cast<int>(std::floor(button->y * scale));
  return Dispatch(w, event) ? TRUE : FALSE;
}

// Moves with the left button down (the press grabs the pointer for the window until the
// release, so they come from outside it too).
gboolean OnMotion(GtkWidget*, GdkEventMotion* motion, gpointer data) {
  Window* w = static_cast<Window*>(data);
  if ((motion->state & GDK_BUTTON1_MASK) == 0) return FALSE;
  WindowEvent event{EventKind::PointerMove};
  const int scale = ScaleOf(w);
  event.x = static_cast<int>(std::floor(motion->x * scale));
  event.y = static_cast<int>(std::floor(motion->y * scale));
  return Dispatch(w, event) ? TRUE : FALSE;
}

gboolean OnQueryTooltip(GtkWidget*, gint x, gint y, gboolean keyboard, GtkTooltip* tooltip, gpointer data) {
  Window* w = static_cast<Window*>(data);
  // A tooltip asked for from the keyboard has no pointer position to match.
  if (keyboard) return FALSE;
  const int s = ScaleOf(w), px = x * s, py = y * s;
  for (const Tooltip& tip : w->tips) {
    const Rect& r = tip.area;
    // The right and bottom edges lie outside, so of two adjoining areas only one matches. Where
    // areas overlap, the first in the list wins.
    if (px < r.left || px >= r.right || py < r.top || py >= r.bottom) continue;
    gtk_tooltip_set_text(tooltip, tip.text.c_str());
    // Shown again (not moved) while the pointer stays within the area.
    const GdkRectangle area{r.left / s, r.top / s, std::max(1, r.Width() / s), std::max(1, r.Height() / s)};
    gtk_tooltip_set_tip_area(tooltip, &area);
    return TRUE;
  }
  return FALSE;
}

gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
  Window* w = static_cast<Window*>(data);
  // The releases of keys still down will go to another window. Left in the set, those keys would
  // count as repeats at their next press.
  w->heldKeys.clear();
  WindowEvent event{EventKind::FocusLost};
  Dispatch(w, event);
  return FALSE;
}

void CheckDpi(Window* w) {
  if (w->destroyed) return;
  const unsigned dpi = ComputeDpi(w);
  if (dpi == w->dpi) return;
  const unsigned old = w->dpi;
  // Stored before the event is sent, so that a check made while the handler runs finds nothing
  // changed and does not send it again.
  w->dpi = dpi;
  WindowEvent event{EventKind::DpiChanged};
  event.dpi = dpi;
  // The suggestion keeps the top left corner and scales the outer size. From 96 to 144, a window
  // 800 wide at left 100 gets the right edge 100 + 1200 = 1300.
  const Rect outer = OuterRect(w);
  event.suggested = {outer.left, outer.top, outer.left + static_cast<int>(std::lround(outer.Width() * double(dpi) / old)),
                     outer.top + static_cast<int>(std::lround(outer.Height() * double(dpi) / old))};
  Dispatch(w, event);
}

void OnScaleFactor(GObject*, GParamSpec*, gpointer data) { CheckDpi(static_cast<Window*>(data)); }

// The font resolution belongs to the whole screen, so the check covers all windows; those whose
// value is unchanged get no event.
void OnFontDpi(GObject*, GParamSpec*, gpointer) {
  const std::set<Window*> windows = gWindows;
  for (Window* w : windows) CheckDpi(w);
}

// [Theme] The desktop's colour scheme (GNOME's and the desktops that share its settings),
// else GTK's dark-theme preference or a theme named dark.
GSettings* gInterfaceSettings = nullptr;

// Only asks for a redraw. No colour choice is kept here, so the painting code has to ask
// DesktopPrefersDark again.
void OnThemePreference() {
  for (Window* w : gWindows)
    if (!w->destroyed) gtk_widget_queue_draw(w->area);
}
void OnThemeSetting(GObject*, GParamSpec*, gpointer) { OnThemePreference(); }
void OnColorScheme(GSettings*, gchar*, gpointer) { OnThemePreference(); }

void WatchThemePreference() {
  if (GSettingsSchemaSource* source = g_settings_schema_source_get_default()) {
    // g_settings_new ends the program when the schema is not installed, and so does reading an
    // unknown key. Both are looked up first; if either is missing gInterfaceSettings stays null
    // and DesktopPrefersDark relies on GTK's settings.
    if (GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE)) {
      if (g_settings_schema_has_key(schema, "color-scheme")) {
        gInterfaceSettings = g_settings_new("org.gnome.desktop.interface");
        g_signal_connect(gInterfaceSettings, "changed::color-scheme", G_CALLBACK(OnColorScheme), nullptr);
      }
      g_settings_schema_unref(schema);
    }
  }
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(OnThemeSetting), nullptr);
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(OnThemeSetting), nullptr);
  }
}

// Posting threads wake the loop through an eventfd it watches, so they never call into
// GLib (its allocator and locks would be shared with the main thread).
int gWakeFd = -1;

gboolean DrainAppMessages(gint fd, GIOCondition, gpointer) {
  std::uint64_t count = 0;
  // One read takes the whole count and resets it to zero; the next one fails because the
  // descriptor is non-blocking.
  while (read(fd, &count, sizeof count) > 0) {
  }
  // Must come before the queue is emptied. A message posted during the loop then either is taken
  // by it or causes a new wake-up; clearing the flag afterwards could leave such a message waiting
  // until the next post.
  gDrainScheduled.store(false);
  AppMessage message{};
  while (TakeAppMessage(message)) {
    Window* w = message.window;
    if (gWindows.count(w) == 0 || w->destroyed) continue;  // the window is gone: harmless
    WindowEvent event{EventKind::App};
    event.message = message;
    Dispatch(w, event);
  }
  return G_SOURCE_CONTINUE;
}

void WakeMainLoop() {
  // A wake-up is already on its way, and its drain will take this message too.
  if (gDrainScheduled.exchange(true)) return;
  const std::uint64_t one = 1;
  while (write(gWakeFd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

// Frame insets are known once the window manager has framed the window. True when they
// changed.
bool MeasureInsets(Window* w) {
  GdkWindow* gdk = gtk_widget_get_window(w->window);
  // A borderless window has no frame to measure. Its old insets are kept for when the decorations
  // return.
  if (gdk == nullptr || w->borderless) return false;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  int x = 0, y = 0;
  gdk_window_get_origin(gdk, &x, &y);
  const int width = gdk_window_get_width(gdk), height = gdk_window_get_height(gdk);
  // A frame smaller than its content cannot be right, so such an answer is ignored.
  if (frame.width < width || frame.height < height) return false;
  const int s = ScaleOf(w);
  // Compared before the fields are overwritten. With the frame at (100,100) sized 810 by 635 and
  // the content at (105,130) sized 800 by 600, the insets are left 5, top 30, right 5 and bottom
  // 5, each doubled at scale 2.
  const bool changed = !w->framed || w->insetLeft != (x - frame.x) * s || w->insetTop != (y - frame.y) * s ||
                       w->insetRight != (frame.x + frame.width - x - width) * s ||
                       w->insetBottom != (frame.y + frame.height - y - height) * s;
  w->insetLeft = (x - frame.x) * s;
  w->insetTop = (y - frame.y) * s;
  w->insetRight = (frame.x + frame.width - x - width) * s;
  w->insetBottom = (frame.y + frame.height - y - height) * s;
  w->framed = true;
  // Shared with windows that have no measurement of their own yet; see Insets.
  gFrameLeft = w->insetLeft;
  gFrameTop = w->insetTop;
  gFrameRight = w->insetRight;
  gFrameBottom = w->insetBottom;
  return changed;
}

// Frame insets of a window: its own once measured, else those of the desktop's frames.
void Insets(const Window* w, int& left, int& top, int& right, int& bottom) {
  // Borderless is tested first, because framed stays true and the old insets stay stored while the
  // decorations are off.
  if (w->borderless) {
    left = top = right = bottom = 0;
  } else if (w->framed) {
    left = w->insetLeft, top = w->insetTop, right = w->insetRight, bottom = w->insetBottom;
  } else {
    left = gFrameLeft, top = gFrameTop, right = gFrameRight, bottom = gFrameBottom;
  }
}

gboolean ReassertPlacement(gpointer data) {
  Window* w = static_cast<Window*>(data);
  // The lookup must come first: the timeout was set with a bare pointer, and the window may have
  // been deleted since. A request whose second has run out is dropped.
  if (gWindows.count(w) == 0 || w->destroyed || g_get_monotonic_time() > w->wantUntil) return G_SOURCE_REMOVE;
  GdkWindow* gdk = gtk_widget_get_window(w->window);
  if (gdk == nullptr) return G_SOURCE_REMOVE;
  const int s = ScaleOf(w);
  // The size is checked again because it may have settled since the timeout was set. Several
  // timeouts can be pending, and those that find the wanted size do nothing.
  if (gdk_window_get_width(gdk) * s != w->wantWidth || gdk_window_get_height(gdk) * s != w->wantHeight) {
    // GTK skips a resize to the size it last asked for; ask through the window itself.
    gdk_window_move_resize(gdk, w->wantX / s + w->insetLeft / s, w->wantY / s + w->insetTop / s,
                           std::max(1, w->wantWidth / s), std::max(1, w->wantHeight / s));
    gtk_window_move(GTK_WINDOW(w->window), w->wantX / s, w->wantY / s);
  }
  return G_SOURCE_REMOVE;
}

// States in which the current rectangle is not the one to return to.
constexpr int kAwayStates = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_FULLSCREEN |
                            GDK_WINDOW_STATE_TILED | GDK_WINDOW_STATE_WITHDRAWN;

// Whether the window manager has put the window in a maximized, full-screen or hidden
// state, as the X server holds it now: the window manager may configure the new size
// before the state event that says why reaches the toolkit.
bool ServerSaysAway(Window* w) {
#ifdef GDK_WINDOWING_X11
  GdkWindow* gdk = gtk_widget_get_window(w->window);
  GdkDisplay* display = gdk != nullptr ? gdk_window_get_display(gdk) : nullptr;
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x, GDK_WINDOW_XID(gdk), gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE"), 0, 64,
                         False, XA_ATOM, &type, &format, &count, &after, &data) != Success ||
      data == nullptr)
    return false;
  bool away = false;
  const auto* atoms = reinterpret_cast<const Atom*>(data);
  for (const char* name : {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_FULLSCREEN",
                           "_NET_WM_STATE_HIDDEN"}) {
    const Atom wanted = gdk_x11_get_xatom_by_name_for_display(display, name);
    for (unsigned long i = 0; i < count && format == 32; ++i) away = away || atoms[i] == wanted;
  }
  XFree(data);
  return away;
#else
  (void)w;
  return false;
#endif
}

void NoteNormalRect(Window* w) {
  if ((w->state & kAwayStates) != 0 || w->borderless || w->maximizeAsked || !gtk_widget_get_mapped(w->window)) return;
  if (ServerSaysAway(w)) return;
  w->normal = OuterRect(w);
  w->haveNormal = true;
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  Window* w = static_cast<Window*>(data);
  w->state = event->new_window_state;
  // The request has been answered; from here on the state bit tells it.
  if ((w->state & GDK_WINDOW_STATE_MAXIMIZED) != 0) w->maximizeAsked = false;
  return FALSE;
}

gboolean OnConfigure(GtkWidget*, GdkEvent* event, gpointer data) {
  Window* w = static_cast<Window*>(data);
  // Runs at each move and resize, so normal holds the last ordinary rectangle when the window is
  // later maximized or minimized.
  NoteNormalRect(w);
  if (MeasureInsets(w) && w->framed) {
    // The outer size changed with the frame: the program may want to place the window again.
    WindowEvent size{EventKind::Size};
    Dispatch(w, size);
  }
  // For a second after PlaceWindow, a size other than the one asked for sets a delayed retry. The
  // event's width and height are the content in logical units, hence the scale.
  if (w->wantUntil != 0 && g_get_monotonic_time() < w->wantUntil) {
    const int s = ScaleOf(w);
    if (event->configure.width * s != w->wantWidth || event->configure.height * s != w->wantHeight)
      g_timeout_add(60, ReassertPlacement, w);
  }
  return FALSE;
}

void (*gDisplayLost)() = nullptr;

#ifdef GDK_WINDOWING_X11
// The handler that was installed before OnDisplayLost, which calls it at the end.
XIOErrorHandler gToolkitIoHandler = nullptr;

// The X server went away: let the program close what lives outside the display (the
// DAW port, MIDI inputs), then leave as the toolkit does.
int OnDisplayLost(Display* display) {
  if (void (*lost)() = gDisplayLost) {
    gDisplayLost = nullptr;  // once, even if it ends up here again
    lost();
  }
  return gToolkitIoHandler ? gToolkitIoHandler(display) : 0;
}
#endif

}  // namespace

namespace gtk {

bool Dispatch(Window* w, const WindowEvent& event) { return gProc != nullptr && gProc(w, event, gUser); }
int ScaleOf(const Window* w) { return std::max(1, gtk_widget_get_scale_factor(w->window)); }
bool IsLive(Window* w) { return gWindows.count(w) != 0 && !w->destroyed; }

}  // namespace gtk


// [Windows]
bool InitWindowing() {
  // Everything is drawn with Cairo in memory; without this GDK loads the GL driver just
  // to choose a visual, which costs tens of megabytes of memory.
  g_setenv("GDK_GL", "disable", FALSE);
  // Returns false when no display can be opened, where gtk_init would end the program.
  if (!gtk_init_check(nullptr, nullptr)) return false;
#ifdef GDK_WINDOWING_X11
  // Done after GTK has started, so that the handler it replaces, and later chains to, is the
  // toolkit's own.
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) gToolkitIoHandler = XSetIOErrorHandler(OnDisplayLost);
#endif
  // The program icon for every window.
  const unsigned char* bytes = nullptr;
  std::size_t size = 0;
  // The icon is optional: if it is absent or cannot be decoded, start-up goes on without it.
  if (FindProgramResource(VELTRANO_RESOURCE_ICON, bytes, size)) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader != nullptr) {
      if (gdk_pixbuf_loader_write(loader, bytes, size, nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
        // The loader owns the picture. GTK takes its own reference, so the loader can be released
        // below.
        if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_default_icon(icon);
      }
      g_object_unref(loader);
    }
  }
  // Non-blocking is needed by DrainAppMessages, which reads until a read fails.
  gWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (gWakeFd < 0) return false;
  g_unix_fd_add_full(G_PRIORITY_DEFAULT, gWakeFd, G_IO_IN, DrainAppMessages, nullptr, nullptr);
  // Registered only once the descriptor and its watch exist, since WakeMainLoop writes to gWakeFd
  // straight away.
  SetAppMessageWaker(WakeMainLoop);
  if (GtkSettings* settings = gtk_settings_get_default())
    g_signal_connect(settings, "notify::gtk-xft-dpi", G_CALLBACK(OnFontDpi), nullptr);
  WatchThemePreference();
  return true;
}

// GTK's high-contrast themes (the theme setting, or GTK_THEME, which GTK loads in its place):
// HighContrastInverse is light on dark, HighContrast dark on light.
static HighContrast BackendDesktopHighContrast() {
  std::string theme;
  if (const char* forced = std::getenv("GTK_THEME"); forced != nullptr && *forced != '\0') {
    theme = forced;
  } else if (GtkSettings* settings = gtk_settings_get_default()) {
    gchar* name = nullptr;
    g_object_get(settings, "gtk-theme-name", &name, nullptr);
    if (name != nullptr) theme = name;
    g_free(name);
  }
  if (theme.rfind("HighContrast", 0) != 0) return HighContrast::Off;
  const bool inverse = theme.rfind("HighContrastInverse", 0) == 0 || theme.find(":dark") != std::string::npos;
  return inverse ? HighContrast::Dark : HighContrast::Light;
}

static bool BackendDesktopPrefersDark() {
  if (gInterfaceSettings != nullptr) {
    gchar* scheme = g_settings_get_string(gInterfaceSettings, "color-scheme");
    const bool dark = scheme != nullptr && std::strcmp(scheme, "prefer-dark") == 0;
    const bool light = scheme != nullptr && std::strcmp(scheme, "prefer-light") == 0;
    g_free(scheme);
    if (dark || light) return dark;
  }
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return false;
  gboolean prefer = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer, "gtk-theme-name", &name, nullptr);
  const bool dark = prefer || (name != nullptr && strcasestr(name, "dark") != nullptr);
  g_free(name);
  return dark;
}

static void BackendSetDisplayLostHandler(void (*lost)()) { gDisplayLost = lost; }

void SetWindowProc(WindowProc proc, void* user) {
  gProc = proc;
  gUser = user;
}

Window* CreateAppWindow(const std::string& title, bool toolWindow, int x, int y) {
  auto* w = new Window;
  w->tool = toolWindow;
  w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w->window), title.c_str());
  w->area = GTK_WIDGET(g_object_new(gtk::AppAreaType(), nullptr));
  g_object_set_data(G_OBJECT(w->area), "veltrano-window", w);
  gtk_widget_set_size_request(w->area, 1, 1);
  gtk_widget_set_can_focus(w->area, FALSE);
  gtk_widget_add_events(w->area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK);
  gtk_container_add(GTK_CONTAINER(w->window), w->area);
  gtk_widget_show(w->area);
  if (toolWindow) {
    gtk_window_set_type_hint(GTK_WINDOW(w->window), GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_accept_focus(GTK_WINDOW(w->window), FALSE);
    gtk_window_set_focus_on_map(GTK_WINDOW(w->window), FALSE);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(w->window), TRUE);
  }
  gtk_window_set_default_size(GTK_WINDOW(w->window), 1, 1);
  gtk_window_move(GTK_WINDOW(w->window), x, y);
  g_signal_connect(w->area, "draw", G_CALLBACK(OnDraw), w);
  g_signal_connect(w->area, "size-allocate", G_CALLBACK(OnSizeAllocate), w);
  g_signal_connect(w->area, "button-press-event", G_CALLBACK(OnButtonPress), w);
  g_signal_connect(w->area, "button-release-event", G_CALLBACK(OnButtonRelease), w);
  g_signal_connect(w->area, "motion-notify-event", G_CALLBACK(OnMotion), w);
  g_signal_connect(w->area, "query-tooltip", G_CALLBACK(OnQueryTooltip), w);
  g_signal_connect(w->window, "delete-event", G_CALLBACK(OnDelete), w);
  g_signal_connect(w->window, "destroy", G_CALLBACK(OnDestroy), w);
  g_signal_connect(w->window, "key-press-event", G_CALLBACK(OnKeyPress), w);
  g_signal_connect(w->window, "key-release-event", G_CALLBACK(OnKeyRelease), w);
  g_signal_connect(w->window, "focus-out-event", G_CALLBACK(OnFocusOut), w);
  g_signal_connect(w->window, "configure-event", G_CALLBACK(OnConfigure), w);
  g_signal_connect(w->window, "window-state-event", G_CALLBACK(OnWindowState), w);
  g_signal_connect(w->window, "notify::scale-factor", G_CALLBACK(OnScaleFactor), w);
  gtk_widget_realize(w->window);
  w->dpi = ComputeDpi(w);
  gWindows.insert(w);
  return w;
}

void DestroyAppWindow(Window* w) {
  if (w == nullptr) return;
  gtk::ForgetParts(w);
  if (!w->destroyed) gtk_widget_destroy(w->window);
  gWindows.erase(w);
  delete w;
}

void ShowAppWindow(Window* w) {
  if (w == nullptr || w->destroyed) return;
  gtk_widget_show(w->window);
  // Presenting also raises the window and asks for focus, which a tool window should not do.
  if (!w->tool) gtk_window_present(GTK_WINDOW(w->window));
}

void HideAppWindow(Window* w) {
  if (w != nullptr && !w->destroyed) gtk_widget_hide(w->window);
}

bool IsAppWindowVisible(Window* w) { return w != nullptr && !w->destroyed && gtk_widget_get_visible(w->window); }

// Calculated anew and not taken from w->dpi, which stays at the old value until CheckDpi has run.
unsigned WindowDpi(Window* w) { return w == nullptr || w->destroyed ? 96 : ComputeDpi(w); }

Rect OuterRect(Window* w) {
  Rect r;
  if (w == nullptr || w->destroyed) return r;
  const int s = ScaleOf(w);
  GdkWindow* gdk = gtk_widget_get_window(w->window);
  // On the screen the window system's own frame rectangle is used; before that, the rectangle is
  // put together from the position and size GTK holds and the insets.
  if (gdk != nullptr && gtk_widget_get_mapped(w->window)) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    return {frame.x * s, frame.y * s, (frame.x + frame.width) * s, (frame.y + frame.height) * s};
  }
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(GTK_WINDOW(w->window), &x, &y);
  gtk_window_get_size(GTK_WINDOW(w->window), &width, &height);
  int left, top, right, bottom;
  Insets(w, left, top, right, bottom);
  // The insets are already physical and must not be scaled again. At scale 2, position (50,40),
  // size 400 by 300 and insets 10, 60, 10, 10 give left 100, top 80, right 900 + 20 = 920 and
  // bottom 680 + 70 = 750.
  return {x * s, y * s, (x + width) * s + left + right, (y + height) * s + top + bottom};
}

static bool BackendIsFramed(Window* w) {
  if (w == nullptr || w->destroyed || !gtk_widget_get_mapped(w->window)) return false;
  return w->borderless || (w->framed && (w->insetLeft | w->insetTop | w->insetRight | w->insetBottom) != 0);
}

void ClientSize(Window* w, int& width, int& height) {
  width = height = 0;
  if (w == nullptr || w->destroyed) return;
  const int s = ScaleOf(w);
  // Before the window is on the screen the area's allocation is not meaningful, so the size held
  // by GTK is used instead.
  if (gtk_widget_get_realized(w->area) && gtk_widget_get_mapped(w->window)) {
    width = gtk_widget_get_allocated_width(w->area) * s;
    height = gtk_widget_get_allocated_height(w->area) * s;
    return;
  }
  gtk_window_get_size(GTK_WINDOW(w->window), &width, &height);
  width *= s;
  height *= s;
}

// The position is that of the outer corner, but the size is that of the content. Use SetOuterRect
// to give both for the frame.
void PlaceWindow(Window* w, int x, int y, int clientWidth, int clientHeight) {
  if (w == nullptr || w->destroyed) return;
  const int s = ScaleOf(w);
  w->wantX = x;
  w->wantY = y;
  // Rounded down to what the scale can express, at least one unit: 801 at scale 2 is kept as 800.
  // Without this, the comparisons in OnConfigure and ReassertPlacement would never match an odd
  // size.
  w->wantWidth = std::max(1, clientWidth / s) * s;
  w->wantHeight = std::max(1, clientHeight / s) * s;
  w->wantUntil = g_get_monotonic_time() + 1000 * 1000;  // one second
  // While the window is maximized, minimized or borderless, this placement is not one to return
  // to, so normal keeps its value.
  if ((w->state & kAwayStates) == 0 && !w->borderless && !w->maximizeAsked) {
    int left, top, right, bottom;
    Insets(w, left, top, right, bottom);
    w->normal = {x, y, x + w->wantWidth + left + right, y + w->wantHeight + top + bottom};
    w->haveNormal = true;
  }
  gtk_window_move(GTK_WINDOW(w->window), x / s, y / s);
  gtk_window_resize(GTK_WINDOW(w->window), std::max(1, clientWidth / s), std::max(1, clientHeight / s));
}

void ClientSizeForOuter(Window* w, const Rect& outer, int& width, int& height) {
  int left = 0, top = 0, right = 0, bottom = 0;
  if (w != nullptr) Insets(w, left, top, right, bottom);
  // May come out zero or negative for a rectangle smaller than the frame; PlaceWindow raises it to
  // one unit.
  width = outer.Width() - left - right;
  height = outer.Height() - top - bottom;
}

void SetOuterRect(Window* w, const Rect& outer) {
  if (w == nullptr || w->destroyed) return;
  int width = 0, height = 0;
  ClientSizeForOuter(w, outer, width, height);
  PlaceWindow(w, outer.left, outer.top, width, height);
}

static Placement BackendWindowPlacement(Window* w) {
  Placement placement;
  if (w == nullptr || w->destroyed) return placement;
  const bool away = (w->state & kAwayStates) != 0 || !gtk_widget_get_mapped(w->window);
  placement.normal = away && w->haveNormal ? w->normal : OuterRect(w);
  placement.maximized = w->maximizeAsked || (w->state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  return placement;
}

static void BackendSetMaximized(Window* w, bool maximized) {
  if (w == nullptr || w->destroyed) return;
  w->maximizeAsked = maximized && (w->state & GDK_WINDOW_STATE_MAXIMIZED) == 0;
  if (maximized) gtk_window_maximize(GTK_WINDOW(w->window));
  else gtk_window_unmaximize(GTK_WINDOW(w->window));
}

void MoveWindowTo(Window* w, int x, int y) {
  if (w == nullptr || w->destroyed) return;
  const int s = ScaleOf(w);
  gtk_window_move(GTK_WINDOW(w->window), x / s, y / s);
}

static void BackendSetBorderless(Window* w, bool borderless) {
  if (w == nullptr || w->destroyed) return;
  if (!w->borderless) MeasureInsets(w);
  w->borderless = borderless;
  gtk_window_set_decorated(GTK_WINDOW(w->window), borderless ? FALSE : TRUE);
}

static void BackendSetTopmost(Window* w, bool topmost) {
  if (w != nullptr && !w->destroyed) gtk_window_set_keep_above(GTK_WINDOW(w->window), topmost ? TRUE : FALSE);
}

void InvalidateWindow(Window* w) {
  // Only marks the area; the Paint event follows from the main loop, and several requests before
  // it give one drawing.
  if (w != nullptr && !w->destroyed) gtk_widget_queue_draw(w->area);
}

static void BackendFocusAppWindow(Window* w) {
  if (w == nullptr || w->destroyed) return;
  if (GdkWindow* gdk = gtk_widget_get_window(w->window)) gdk_window_focus(gdk, gtk_get_current_event_time());
}

void SetWindowTarget(Window* w, DrawTarget* target) {
  // The window does not own the target and does not free it. OnDraw uses it at each drawing, so it
  // must stay alive or be replaced with null first.
  if (w != nullptr) w->target = target;
}

// [Monitors]
namespace {

bool WorkAreaOf(GdkMonitor* monitor, int scale, Rect& work) {
  if (monitor == nullptr) return false;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  work = {area.x * scale, area.y * scale, (area.x + area.width) * scale, (area.y + area.height) * scale};
  // The rectangle is filled in either way; false says that it is empty and should not be used.
  return area.width > 0 && area.height > 0;
}

GdkMonitor* PrimaryMonitor(GdkDisplay* display) {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // A desktop may have no primary monitor set; the one at the origin stands in for it.
  return monitor ? monitor : gdk_display_get_monitor_at_point(display, 0, 0);
}

int DisplayScale(GdkMonitor* monitor) { return monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1; }

}  // namespace

bool PrimaryWorkArea(Rect& work) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return false;
  GdkMonitor* monitor = PrimaryMonitor(display);
  return WorkAreaOf(monitor, DisplayScale(monitor), work);
}

static bool BackendWorkAreaNearest(Window* w, Rect& work) {
  if (w == nullptr || w->destroyed) return false;
  GdkDisplay* display = gdk_display_get_default();
  GdkWindow* gdk = gtk_widget_get_window(w->window);
  GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : PrimaryMonitor(display);
  return WorkAreaOf(monitor, ScaleOf(w), work);
}

static bool BackendWorkAreaNearestRect(const Rect& rect, Rect& work) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return false;
  GdkMonitor* any = PrimaryMonitor(display);
  const int scale = DisplayScale(any);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, (rect.left + rect.right) / 2 / scale,
                                                         (rect.top + rect.bottom) / 2 / scale);
  return WorkAreaOf(monitor, DisplayScale(monitor), work);
}

static bool BackendIsOnPrimaryMonitor(Window* w) {
  if (w == nullptr || w->destroyed) return false;
  GdkDisplay* display = gdk_display_get_default();
  GdkWindow* gdk = gtk_widget_get_window(w->window);
  return gdk != nullptr && gdk_display_get_monitor_at_window(display, gdk) == PrimaryMonitor(display);
}

// [Loop and timers]
namespace {

struct TimerData {
  // The window is not owned. OnDestroy removes the timers first, so the pointer does not outlive
  // it.
  Window* window;
  int id;
};

gboolean OnTimer(gpointer data) {
  auto* t = static_cast<TimerData*>(data);
  WindowEvent event{EventKind::Timer};
  event.timerId = t->id;
  // The data is not read after this call, because the handler may have killed or replaced this
  // very timer.
  Dispatch(t->window, event);
  return G_SOURCE_CONTINUE;  // like a window timer: repeats until killed
}

}  // namespace

void SetAppTimer(Window* w, int id, unsigned milliseconds) {
  if (w == nullptr || w->destroyed) return;
  // Setting an id again replaces its timer. Without this the old source would keep firing with no
  // entry left to stop it by.
  KillAppTimer(w, id);
  auto* data = new TimerData{w, id};
  w->timers[id] = g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, OnTimer, data,
                                     [](gpointer p) { delete static_cast<TimerData*>(p); });
}

void KillAppTimer(Window* w, int id) {
  if (w == nullptr) return;
  const auto found = w->timers.find(id);
  if (found == w->timers.end()) return;
  // Removing the source also runs the delete function given in SetAppTimer, which frees the
  // TimerData.
  g_source_remove(found->second);
  w->timers.erase(found);
}

int RunMainLoop() {
  gtk_main();
  return gExitCode;
}

void QuitMainLoop(int code) {
  gExitCode = code;
  if (gtk_main_level() > 0) gtk_main_quit();  // windows destroyed after the loop ended ask too
}

// [Menus and boxes]
namespace {

struct MenuRun {
  GMainLoop* loop;
  // Stays 0 when the menu is closed without a choice; separators use the same id, so no real item
  // may have it.
  int chosen = 0;
};

void OnItemActivate(GtkMenuItem* item, gpointer data) {
  auto* run = static_cast<MenuRun*>(data);
  // The id was stored in the pointer value itself, so there is nothing to free.
  run->chosen = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "veltrano-id"));
}

gboolean QuitLoop(gpointer data) {
  g_main_loop_quit(static_cast<GMainLoop*>(data));
  return G_SOURCE_REMOVE;
}

void OnMenuDeactivate(GtkMenuShell*, gpointer data) {
  // An activated item is reported after the menu hides: quit once pending work ran.
  g_idle_add(QuitLoop, static_cast<MenuRun*>(data)->loop);
}

}  // namespace

// The menu of `items`, its submenus within; *selected becomes the item at `start`.
static GtkWidget* BuildMenu(const std::vector<MenuItem>& items, MenuRun& run, std::map<int, GSList*>& groups,
                            size_t start, GtkWidget** selected) {
  GtkWidget* menu = gtk_menu_new();
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    GtkWidget* widget;
    if (item.id == 0) {
      widget = gtk_separator_menu_item_new();
    } else if (item.kind == MenuItemKind::Submenu) {
      widget = gtk_menu_item_new_with_label(item.label.c_str());
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), BuildMenu(item.items, run, groups, item.items.size(), nullptr));
    } else if (item.kind == MenuItemKind::Choice) {
      GSList*& group = groups[item.group];
      widget = gtk_radio_menu_item_new_with_label(group, item.label.c_str());
      group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(widget));
      if (item.checked) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), TRUE);
    } else if (item.kind == MenuItemKind::Toggle) {
      widget = gtk_check_menu_item_new_with_label(item.label.c_str());
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked ? TRUE : FALSE);
    } else {
      widget = gtk_menu_item_new_with_label(item.label.c_str());
    }
    if (i == start && selected != nullptr) *selected = widget;
    if (item.id > 0) {
      g_object_set_data(G_OBJECT(widget), "veltrano-id", GINT_TO_POINTER(item.id));
      g_signal_connect(widget, "activate", G_CALLBACK(OnItemActivate), &run);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
  return menu;
}

int ShowPopupMenu(Window* owner, const std::vector<MenuItem>& items, const Rect* at) {
  ForgetHeldKeys();  // the menu takes the keyboard; key-ups go there
  MenuRun run{g_main_loop_new(nullptr, FALSE)};
  std::map<int, GSList*> groups;  // the radio group of each group number
  GtkWidget* selected = nullptr;  // where the keyboard starts
  GtkWidget* menu = BuildMenu(items, run, groups, KeyboardStartItem(items), &selected);
  gtk_widget_show_all(menu);
  if (owner != nullptr && !owner->destroyed) gtk_menu_attach_to_widget(GTK_MENU(menu), owner->window, nullptr);
  g_signal_connect(menu, "deactivate", G_CALLBACK(OnMenuDeactivate), &run);
  GdkWindow* anchor = at != nullptr && owner != nullptr && !owner->destroyed ? gtk_widget_get_window(owner->area) : nullptr;
  if (anchor != nullptr) {
    // Opened from the keyboard: below the button, an item selected for the arrows.
    const int scale = ScaleOf(owner);
    const GdkRectangle below{at->left / scale, at->top / scale, std::max(1, at->Width() / scale), std::max(1, at->Height() / scale)};
    gtk_menu_popup_at_rect(GTK_MENU(menu), anchor, &below, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    if (selected != nullptr) gtk_menu_shell_select_item(GTK_MENU_SHELL(menu), selected);
  } else {
    gtk_menu_popup_at_pointer(GTK_MENU(menu), nullptr);
  }
  if (gtk_widget_get_visible(menu)) g_main_loop_run(run.loop);
  g_main_loop_unref(run.loop);
  gtk_widget_destroy(menu);
  return run.chosen;
}

static void BackendSetTooltips(Window* w, const std::vector<Tooltip>& tips) {
  if (w == nullptr || w->destroyed) return;
  w->tips = tips;
  gtk_widget_set_has_tooltip(w->area, tips.empty() ? FALSE : TRUE);
  gtk_widget_trigger_tooltip_query(w->area);
}

static bool BackendSetClipboardText(Window* /*owner*/, const std::string& text) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (clipboard == nullptr) return false;
  gtk_clipboard_set_text(clipboard, text.c_str(), static_cast<gint>(text.size()));
  gtk_clipboard_store(clipboard);  // a clipboard manager keeps it after the program ends
  return true;
}

BoxResult ShowMessageBox(Window* owner, const std::string& title, const std::string& body, BoxIcon icon,
                         BoxButtons buttons, const std::string& role) {
  ForgetHeldKeys();
  GtkWindow* parent = owner != nullptr && !owner->destroyed ? GTK_WINDOW(owner->window) : nullptr;
  // The body is passed as an argument to "%s" and not as the format, so percent signs in it are
  // shown as they are.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL,
                                             icon == BoxIcon::Warning ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO,
                                             buttons == BoxButtons::YesNo ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s",
                                             body.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  if (!role.empty()) gtk_window_set_role(GTK_WINDOW(dialog), role.c_str());
  // Runs its own loop until the box is answered, so timers and posted messages still reach the
  // window procedure.
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // Closing the box without pressing a button gives another response code and counts as No.
  if (buttons == BoxButtons::YesNo) return response == GTK_RESPONSE_YES ? BoxResult::Yes : BoxResult::No;
  return BoxResult::Ok;
}

static bool BackendOpenUrl(const std::string& url) {
  GError* error = nullptr;
  const gboolean ok = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
  if (error) g_error_free(error);
  return ok == TRUE;
}

const WindowExtras& BackendWindowExtras() {
  static const WindowExtras extras{
      .setDisplayLostHandler = BackendSetDisplayLostHandler,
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
      .setAccessibleParts = gtk::SetAccessibleParts,
      .announceText = gtk::AnnounceText,
      .desktopPrefersDark = BackendDesktopPrefersDark,
      .desktopHighContrast = BackendDesktopHighContrast,
      .setClipboardText = BackendSetClipboardText,
      .openUrl = BackendOpenUrl,
  };
  return extras;
}

}  // namespace platform
