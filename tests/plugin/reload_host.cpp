// A host that loads a plug-in module, shows its window, closes it and unloads the module,
// three times in one process, as hosts do after a scan and when the last instance goes.
// It links none of the plug-in's libraries (no Pango, GLib or Cairo of its own), so that
// what the module brings is unloaded with it. Usage: reload_host clap|vst3 PATH
// (on the X display in DISPLAY). Prints "shown N" after each window; exits 0 when all
// three showed.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "tests/plugin/clap_host.h"
#include "tests/plugin/vst3_host.h"

namespace {

template <typename Host, typename Size>
bool ShowOnce(Host& host, Window parent) {
  Size width = 0, height = 0;
  if (!host.OpenUi(static_cast<std::uintptr_t>(parent), width, height)) return false;
  for (int i = 0; i < 20; ++i) {  // a few timer rounds: the view draws
    host.RunTimers();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  host.CloseUi();
  return width > 0 && height > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: reload_host clap|vst3 PATH\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "reload_host: no X display\n");
    return 2;
  }
  const Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 920, 520, 0, 0, 0);
  XMapWindow(display, parent);
  XFlush(display);
  const bool clap = std::strcmp(argv[1], "clap") == 0;
  for (int round = 1; round <= 3; ++round) {
    std::string error;
    bool shown = false;
    if (clap) {
      veltrano::test::ClapHost host;
      shown = host.Load(argv[2], error) && host.Activate(48000, 512) && ShowOnce<veltrano::test::ClapHost, std::uint32_t>(host, parent);
    } else {
      veltrano::test::Vst3Host host;
      shown = host.Load(argv[2], error) && host.Activate(48000, 512) && ShowOnce<veltrano::test::Vst3Host, std::int32_t>(host, parent);
    }
    if (!shown) {
      std::fprintf(stderr, "reload_host: round %d: %s\n", round, error.empty() ? "no window" : error.c_str());
      return 1;
    }
    std::printf("shown %d\n", round);
    std::fflush(stdout);
  }
  XCloseDisplay(display);
  return 0;
}
