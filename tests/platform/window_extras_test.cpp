// A window backend that has none of the optional functions: each gives its default.
#include <gtest/gtest.h>

#include "platform/window.h"

namespace platform {

// The least a backend provides for the defaults below.
Rect OuterRect(Window*) { return {10, 20, 110, 220}; }
bool PrimaryWorkArea(Rect& work) {
  work = {0, 0, 800, 600};
  return true;
}
const WindowExtras& BackendWindowExtras() {
  static const WindowExtras none;
  return none;
}

}  // namespace platform

namespace {

TEST(WindowExtras, ABackendWithNoneGetsTheDefaults) {
  using namespace platform;
  Window* window = reinterpret_cast<Window*>(0x10);
  EXPECT_TRUE(IsFramed(window));
  const Placement placement = WindowPlacement(window);
  EXPECT_EQ(placement.normal, (Rect{10, 20, 110, 220}));
  EXPECT_FALSE(placement.maximized);
  Rect work;
  ASSERT_TRUE(WorkAreaNearest(window, work));
  EXPECT_EQ(work, (Rect{0, 0, 800, 600}));
  work = {};
  ASSERT_TRUE(WorkAreaNearestRect({5000, 5000, 5100, 5100}, work));
  EXPECT_EQ(work, (Rect{0, 0, 800, 600}));
  EXPECT_TRUE(IsOnPrimaryMonitor(window));
  EXPECT_FALSE(DesktopPrefersDark());
  EXPECT_FALSE(SetClipboardText(window, "C"));
  EXPECT_FALSE(OpenUrl("https://veltrano.app"));
  // The ones that do nothing by default, called as the program calls them.
  SetDisplayLostHandler(nullptr);
  SetMaximized(window, true);
  SetBorderless(window, true);
  SetTopmost(window, true);
  FocusAppWindow(window);
  SetTooltips(window, {{{0, 0, 10, 10}, "tip"}});
  SetAccessibleParts(window, {{1, AccessibleRole::Label, "C major", {0, 0, 10, 10}, true}}, 1);
  AnnounceText(window, "C major");
}

}  // namespace
