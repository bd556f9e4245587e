// The plug-in UI's own child window inside the host's window: it shows a picture made in
// memory and reports clicks and size changes. One implementation per system.
#pragma once

#include <cstdint>
#include <vector>

namespace veltrano {

struct HostWindowEvent {
  enum Kind { Click, Resized, Exposed } kind = Exposed;
  int x = 0, y = 0;  // of a click, in pixels
  bool secondary = false;  // the right button (or the wheel down)
  bool shift = false;
  int width = 0, height = 0;  // of a resize, in pixels
};

// The last picture a window shows, copied from the view's (which is drawn over at the
// next frame).
struct HostPicture {
  std::vector<char> pixels;
  int width = 0, height = 0;
  unsigned stride = 0;
  // False for no picture.
  bool Take(int pictureWidth, int pictureHeight, unsigned rowBytes, const void* bytes);
};

// Keeps the plug-in's module loaded for the rest of the process, once it has shown a
// window: the drawing libraries it brought (Pango and GLib on Linux) keep state that does
// not survive being unloaded and loaded again, and hosts unload modules after a scan and
// when the last instance goes.
void KeepModuleLoaded();

struct HostWindow;
// A visible child of `parent` (0: a top-level window), `width` x `height` pixels; null when
// it cannot be made.
HostWindow* OpenHostWindow(std::uintptr_t parent, int width, int height);
void CloseHostWindow(HostWindow* window);
std::uintptr_t HostWindowHandle(const HostWindow* window);
void ResizeHostWindow(HostWindow* window, int width, int height);
// The sizes the window may take, in pixels, for the window system (on X11 its size hints,
// which hosts that embed the window read).
void LimitHostWindow(HostWindow* window, int minWidth, int minHeight, int maxWidth, int maxHeight);
// Appends what happened since the last call.
void PollHostWindow(HostWindow* window, std::vector<HostWindowEvent>& events);
// Shows a picture (premultiplied BGRA, top row first) in the window.
void ShowHostPixels(HostWindow* window, int width, int height, unsigned stride, const void* pixels);

}  // namespace veltrano
