// A host's window for the plug-in UI tests: on Linux an X11 window on a private X server
// (override-redirect, so it shows at once at the top left), on Windows a Win32 window under
// Wine; and waiting until the plug-in's view shows given colours at given places.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace veltrano::test {

// Whether a 0xRRGGBB pixel is within 3 of `rgb` in each channel.
bool Near(std::uint32_t pixel, std::uint32_t rgb);

struct ColourAt {
  int x, y;
  std::uint32_t rgb;
};

class TestWindow {
 public:
  TestWindow(int width, int height);
  ~TestWindow();
  bool Ready() const;
  std::uintptr_t Handle() const;
  // Calls `tick` (the host's timers) and handles the window's messages until the window
  // shows every colour; false after the time-out. With VELTRANO_KEEP_SCREENSHOTS set (a
  // folder), the last picture is kept there as `name`.png (Linux).
  bool Shows(const std::function<void()>& tick, std::initializer_list<ColourAt> colours, const std::string& name);
  void Click(int x, int y);
  void Resize(int width, int height);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace veltrano::test
