// The VST3 plug-in's editor in a window of a host of our own (the scenarios of both
// formats: format_plugin_test.cpp).
#include <gtest/gtest.h>

#include "tests/plugin/test_window.h"
#include "tests/plugin/vst3_host.h"

namespace veltrano {
namespace {

using test::Vst3Host;

// The editor view in a window of the host, with the chord that sounds.
TEST(Vst3PluginUi, ShowsTheChordInTheHostsWindow) {
  test::TestWindow window(920, 520);
  ASSERT_TRUE(window.Ready());
  Vst3Host host;
  std::string error;
  ASSERT_TRUE(host.Load(VELTRANO_VST3_PLUGIN, error)) << error;
  ASSERT_TRUE(host.Activate(48000, 1024));
  host.Process(256, {{0, true, 0, 55, 90}, {0, true, 0, 59, 90}, {0, true, 0, 62, 90}, {0, true, 0, 65, 90}}, nullptr);
  std::int32_t width = 0, height = 0;
  ASSERT_TRUE(host.OpenUi(window.Handle(), width, height));
  EXPECT_EQ(width, 920);
  EXPECT_EQ(height, 520);
  EXPECT_TRUE(window.Shows([&] { host.RunTimers(); }, {{10, 10, 0x1b1b1b}, {460, 400, 0xf9f9f9}}, "vst3-ui"));
  host.CloseUi();
}

}  // namespace
}  // namespace veltrano
