// What a screen reader finds in a window on GTK 3: the drawing area's ATK accessible
// lists the window's parts (platform/window.h's AccessiblePart) as children of its own,
// and after them a status bar whose notification says what is announced.
#include <gtk/gtk.h>
#include <gtk/gtk-a11y.h>

#include <string>
#include <vector>

#include "platform/linux/window_gtk.h"

namespace platform::gtk {
namespace {

// The drawing area's accessible lists the window's parts as children of its own: each an
// AtkObject with a role, a name, its extents (AtkComponent) and, for a button, a "click"
// action that reaches the window procedure as an Activate event.
struct PartAccessible {
  AtkObject parent;
  Window* window;
  int id;
  bool button;
  bool toggle;
  bool pressed;
  bool live;
  bool focused;
  Rect area;  // client pixels
};
struct PartAccessibleClass {
  AtkObjectClass parent;
};

struct AreaAccessible {
  GtkWidgetAccessible parent;
};
struct AreaAccessibleClass {
  GtkWidgetAccessibleClass parent;
};

struct AppArea {
  GtkDrawingArea parent;
};
struct AppAreaClass {
  GtkDrawingAreaClass parent;
};

void PartComponentInit(AtkComponentIface* iface);
void PartActionInit(AtkActionIface* iface);

G_DEFINE_TYPE_WITH_CODE(PartAccessible, part_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, PartComponentInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, PartActionInit))
G_DEFINE_TYPE(AreaAccessible, area_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)
G_DEFINE_TYPE(AppArea, app_area, GTK_TYPE_DRAWING_AREA)

// The ids of the status bar and its notification, which are no parts of the window's.
constexpr int kStatusBarId = -1;
constexpr int kNoticeId = -2;

Window* WindowOfArea(GtkWidget* area) {
  return area != nullptr ? static_cast<Window*>(g_object_get_data(G_OBJECT(area), "veltrano-window")) : nullptr;
}

Window* WindowOfAccessible(AtkObject* accessible) {
  return WindowOfArea(gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible)));
}

gint AreaChildCount(AtkObject* accessible) {
  const Window* w = WindowOfAccessible(accessible);
  return w != nullptr ? static_cast<gint>(w->parts.size() + (w->statusBar != nullptr ? 1 : 0)) : 0;
}

AtkObject* AreaChild(AtkObject* accessible, gint index) {
  const Window* w = WindowOfAccessible(accessible);
  if (w == nullptr || index < 0) return nullptr;
  const size_t at = static_cast<size_t>(index);
  if (at == w->parts.size() && w->statusBar != nullptr) return ATK_OBJECT(g_object_ref(w->statusBar));
  if (at >= w->parts.size()) return nullptr;
  return ATK_OBJECT(g_object_ref(w->parts[at]));
}

void area_accessible_class_init(AreaAccessibleClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = AreaChildCount;
  atk->ref_child = AreaChild;
}
void area_accessible_init(AreaAccessible*) {}

void app_area_class_init(AppAreaClass* klass) {
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), area_accessible_get_type());
}
void app_area_init(AppArea*) {}

PartAccessible* AsPart(gpointer object) { return reinterpret_cast<PartAccessible*>(object); }

AtkStateSet* PartStates(AtkObject* accessible) {
  AtkStateSet* states = atk_state_set_new();
  const PartAccessible* part = AsPart(accessible);
  if (part->window == nullptr || part->window->destroyed) {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  for (AtkStateType state : {ATK_STATE_VISIBLE, ATK_STATE_SHOWING, ATK_STATE_ENABLED, ATK_STATE_SENSITIVE})
    atk_state_set_add_state(states, state);
  if (part->button) atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
  if (part->toggle) atk_state_set_add_state(states, ATK_STATE_CHECKABLE);
  if (part->toggle && part->pressed) {
    atk_state_set_add_state(states, ATK_STATE_CHECKED);
    atk_state_set_add_state(states, ATK_STATE_PRESSED);
  }
  if (part->focused) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
  return states;
}

gint PartIndex(AtkObject* accessible) {
  const PartAccessible* part = AsPart(accessible);
  if (part->window == nullptr) return -1;
  if (part->id == kStatusBarId) return static_cast<gint>(part->window->parts.size());
  if (part->id == kNoticeId) return 0;
  const auto& parts = part->window->parts;
  for (size_t i = 0; i < parts.size(); ++i)
    if (parts[i] == accessible) return static_cast<gint>(i);
  return -1;
}

AtkAttribute* Attribute(const char* name, const char* value) {
  auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  attribute->name = g_strdup(name);
  attribute->value = g_strdup(value);
  return attribute;
}

// A live part is a polite live region: its changes are said without moving the focus.
AtkAttributeSet* PartAttributes(AtkObject* accessible) {
  AtkAttributeSet* set = nullptr;
  if (!AsPart(accessible)->live) return set;
  set = g_slist_prepend(set, Attribute("live", "polite"));
  set = g_slist_prepend(set, Attribute("container-live", "polite"));
  set = g_slist_prepend(set, Attribute("atomic", "true"));
  return set;
}

// Only the status bar has a child: its notification.
gint PartChildCount(AtkObject* accessible) {
  const PartAccessible* part = AsPart(accessible);
  return part->id == kStatusBarId && part->window != nullptr && part->window->notice != nullptr ? 1 : 0;
}
AtkObject* PartChild(AtkObject* accessible, gint index) {
  return index == 0 && PartChildCount(accessible) == 1 ? ATK_OBJECT(g_object_ref(AsPart(accessible)->window->notice))
                                                       : nullptr;
}

void part_accessible_class_init(PartAccessibleClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->ref_state_set = PartStates;
  atk->get_index_in_parent = PartIndex;
  atk->get_attributes = PartAttributes;
  atk->get_n_children = PartChildCount;
  atk->ref_child = PartChild;
}
void part_accessible_init(PartAccessible* part) {
  part->window = nullptr;
  part->id = 0;
  part->button = part->toggle = part->pressed = part->live = part->focused = false;
  part->area = {};
}

void PartExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType type) {
  const PartAccessible* part = AsPart(component);
  *x = *y = *width = *height = 0;
  Window* w = part->window;
  if (w == nullptr || w->destroyed) return;
  const int scale = ScaleOf(w);
  gint ox = 0, oy = 0;
  if (type == ATK_XY_SCREEN) {
    if (GdkWindow* gdk = gtk_widget_get_window(w->area)) gdk_window_get_origin(gdk, &ox, &oy);
  } else if (type == ATK_XY_WINDOW) {
    gtk_widget_translate_coordinates(w->area, w->window, 0, 0, &ox, &oy);
  }
  *x = ox + part->area.left / scale;
  *y = oy + part->area.top / scale;
  *width = part->area.Width() / scale;
  *height = part->area.Height() / scale;
}

void PartComponentInit(AtkComponentIface* iface) { iface->get_extents = PartExtents; }

gint PartActionCount(AtkAction* action) { return AsPart(action)->button ? 1 : 0; }
const gchar* PartActionName(AtkAction* action, gint index) {
  return AsPart(action)->button && index == 0 ? "click" : nullptr;
}

struct PendingActivate {
  Window* window;
  int id;
};

// After the caller's D-Bus call has returned: the press may run a modal menu.
gboolean DeliverActivate(gpointer data) {
  auto* pending = static_cast<PendingActivate*>(data);
  if (IsLive(pending->window)) {
    WindowEvent event{EventKind::Activate};
    event.part = pending->id;
    Dispatch(pending->window, event);
  }
  delete pending;
  return G_SOURCE_REMOVE;
}

gboolean PartDoAction(AtkAction* action, gint index) {
  PartAccessible* part = AsPart(action);
  if (!part->button || index != 0 || part->window == nullptr) return FALSE;
  g_idle_add(DeliverActivate, new PendingActivate{part->window, part->id});
  return TRUE;
}

void PartActionInit(AtkActionIface* iface) {
  iface->get_n_actions = PartActionCount;
  iface->get_name = PartActionName;
  iface->do_action = PartDoAction;
}

AtkRole RoleOf(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Label: return ATK_ROLE_LABEL;
    case AccessibleRole::Button: return ATK_ROLE_PUSH_BUTTON;
    case AccessibleRole::MenuButton: return ATK_ROLE_PUSH_BUTTON_MENU;
    case AccessibleRole::ToggleButton: return ATK_ROLE_TOGGLE_BUTTON;
  }
  return ATK_ROLE_UNKNOWN;
}


void DropParts(Window* w) {
  for (AtkObject* part : w->parts) {
    AsPart(part)->window = nullptr;
    g_object_unref(part);
  }
  w->parts.clear();
}

AtkObject* NewPart(Window* w, int id, AtkRole role, AtkObject* parent) {
  auto* object = ATK_OBJECT(g_object_new(part_accessible_get_type(), nullptr));
  AsPart(object)->window = w;
  AsPart(object)->id = id;
  atk_object_set_role(object, role);
  atk_object_set_parent(object, parent);
  return object;
}

}  // namespace

void ForgetParts(Window* w) {
  DropParts(w);
  for (AtkObject** object : {&w->notice, &w->statusBar}) {
    if (*object == nullptr) continue;
    AsPart(*object)->window = nullptr;
    g_object_unref(*object);
    *object = nullptr;
  }
}

void SetAccessibleParts(Window* w, const std::vector<AccessiblePart>& parts, int focused) {
  if (w == nullptr || w->destroyed) return;
  AtkObject* area = gtk_widget_get_accessible(w->area);
  if (atk_object_get_role(area) != ATK_ROLE_PANEL) atk_object_set_role(area, ATK_ROLE_PANEL);
  bool same = parts.size() == w->parts.size();
  for (size_t i = 0; same && i < parts.size(); ++i) same = AsPart(w->parts[i])->id == parts[i].id;
  if (!same) {
    // Another set of parts (another mode, the host's buttons): the old ones go, then the new.
    for (size_t i = w->parts.size(); i-- > 0;)
      g_signal_emit_by_name(area, "children-changed::remove", static_cast<guint>(i), w->parts[i]);
    DropParts(w);
    for (const AccessiblePart& given : parts) w->parts.push_back(NewPart(w, given.id, RoleOf(given.role), area));
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    AtkObject* object = w->parts[i];
    PartAccessible* part = AsPart(object);
    const AccessiblePart& given = parts[i];
    part->button = given.role != AccessibleRole::Label;
    part->toggle = given.role == AccessibleRole::ToggleButton;
    const bool pressedBefore = part->pressed;
    part->pressed = part->toggle && given.pressed;
    part->live = given.live;
    part->area = given.area;
    if (atk_object_get_role(object) != RoleOf(given.role)) atk_object_set_role(object, RoleOf(given.role));
    const gchar* name = atk_object_get_name(object);
    if (name == nullptr || given.name != name) atk_object_set_name(object, given.name.c_str());
    if (!same) g_signal_emit_by_name(area, "children-changed::add", static_cast<guint>(i), object);
    // A toggle that changed says so (a reader speaks the new state of the focused button).
    if (same && part->pressed != pressedBefore) {
      atk_object_notify_state_change(object, ATK_STATE_CHECKED, part->pressed ? TRUE : FALSE);
      atk_object_notify_state_change(object, ATK_STATE_PRESSED, part->pressed ? TRUE : FALSE);
    }
  }
  for (AtkObject* object : w->parts) {
    PartAccessible* part = AsPart(object);
    const bool now = part->id == focused;
    if (part->focused == now) continue;
    part->focused = now;
    atk_object_notify_state_change(object, ATK_STATE_FOCUSED, now ? TRUE : FALSE);
  }
}

// Said as a notification that shows in a status bar: screen readers speak a notification
// that shows wherever the focus is, and one in a status bar without the word
// "notification" (Orca 43 has no ear for ATK's announcement signal).
void AnnounceText(Window* w, const std::string& text) {
  if (w == nullptr || w->destroyed) return;
  AtkObject* area = gtk_widget_get_accessible(w->area);
  if (w->statusBar == nullptr) {
    w->statusBar = NewPart(w, kStatusBarId, ATK_ROLE_STATUSBAR, area);
    g_signal_emit_by_name(area, "children-changed::add", static_cast<guint>(w->parts.size()), w->statusBar);
    w->notice = NewPart(w, kNoticeId, ATK_ROLE_NOTIFICATION, w->statusBar);
    g_signal_emit_by_name(w->statusBar, "children-changed::add", 0u, w->notice);
  }
  atk_object_set_name(w->notice, text.c_str());
  atk_object_notify_state_change(w->notice, ATK_STATE_SHOWING, TRUE);
}


GType AppAreaType() { return app_area_get_type(); }

}  // namespace platform::gtk
