// The UI's child window on X11: a connection of its own (the host's toolkit keeps its
// own), a window in the host's, and pictures put with XPutImage.
#include "plugin/host_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>


namespace veltrano {

// Every X resource here belongs to this one display connection, which OpenHostWindow opens and
// CloseHostWindow closes.
struct HostWindow {
  Display* display = nullptr;
  Window window = 0;
  int depth = 24;
  Visual* visual = nullptr;
  GC gc = nullptr;
  HostPicture picture;
};

void KeepModuleLoaded() {
  static bool kept = false;
  if (kept) return;
  // Opened again by its own path, already loaded, and marked never to be unloaded.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&KeepModuleLoaded), &info) != 0 && info.dli_fname != nullptr)
    kept = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

HostWindow* OpenHostWindow(std::uintptr_t parent, int width, int height) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  const int screen = DefaultScreen(display);
  auto* host = new HostWindow;
  host->display = display;
  host->visual = DefaultVisual(display, screen);
  host->depth = DefaultDepth(display, screen);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display, screen);
  // A border pixel and a colormap are given because the parent may have another depth or visual,
  // and X refuses a window that would inherit them from it.
  attributes.border_pixel = 0;
  attributes.colormap = DefaultColormap(display, screen);
  // Only the selected events are delivered: StructureNotifyMask brings the ConfigureNotify that
  // reports a size, ExposureMask the Expose.
  attributes.event_mask = ExposureMask | ButtonPressMask | StructureNotifyMask;
  const Window into = parent != 0 ? static_cast<Window>(parent) : RootWindow(display, screen);
  // X rejects a window with a zero side, so a size of 0 or less becomes 1.
  host->window = XCreateWindow(display, into, 0, 0, static_cast<unsigned>(width > 0 ? width : 1),
                               static_cast<unsigned>(height > 0 ? height : 1), 0, host->depth, InputOutput, host->visual,
                               CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
  host->gc = XCreateGC(display, host->window, 0, nullptr);
  XStoreName(display, host->window, "Veltrano view");  // a name that tools can find it by
  XMapWindow(display, host->window);
  // Xlib buffers requests; flushing makes the window appear now and not at the next poll.
  XFlush(display);
  return host;
}

void CloseHostWindow(HostWindow* host) {
  if (host == nullptr) return;
  // The graphics context and the window go first, as freeing them needs the open connection.
  XFreeGC(host->display, host->gc);
  XDestroyWindow(host->display, host->window);
  XCloseDisplay(host->display);
  delete host;
}

std::uintptr_t HostWindowHandle(const HostWindow* host) { return host != nullptr ? host->window : 0; }

void ResizeHostWindow(HostWindow* host, int width, int height) {
  if (host == nullptr || width <= 0 || height <= 0) return;
  XResizeWindow(host->display, host->window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(host->display);
}

void LimitHostWindow(HostWindow* host, int minWidth, int minHeight, int maxWidth, int maxHeight) {
  if (host == nullptr) return;
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  hints->flags = PMinSize | PMaxSize;
  hints->min_width = minWidth;
  hints->min_height = minHeight;
  hints->max_width = maxWidth;
  hints->max_height = maxHeight;
  XSetWMNormalHints(host->display, host->window, hints);
  XFree(hints);
  XFlush(host->display);
}

namespace {

void Put(HostWindow* host) {
  HostPicture& picture = host->picture;
  // The pixels are four bytes each, so nothing is drawn on a screen with fewer than 24 bits of
  // depth.
  if (picture.pixels.empty() || host->depth < 24) return;
  XImage* image = XCreateImage(host->display, host->visual, static_cast<unsigned>(host->depth), ZPixmap, 0,
                               picture.pixels.data(), static_cast<unsigned>(picture.width),
                               static_cast<unsigned>(picture.height), 32, static_cast<int>(picture.stride));
  if (image == nullptr) return;
  XPutImage(host->display, host->window, host->gc, image, 0, 0, 0, 0, static_cast<unsigned>(picture.width),
            static_cast<unsigned>(picture.height));
  // XDestroyImage frees the image's data too, which would release the vector's buffer behind its
  // back.
  image->data = nullptr;  // the pixels are ours
  XDestroyImage(image);
  XFlush(host->display);
}

}  // namespace

void PollHostWindow(HostWindow* host, std::vector<HostWindowEvent>& events) {
  if (host == nullptr) return;
  // XNextEvent blocks on an empty queue, so XPending is asked before each call.
  while (XPending(host->display) > 0) {
    XEvent event;
    XNextEvent(host->display, &event);
    HostWindowEvent out;
    if (event.type == ButtonPress && event.xbutton.window == host->window) {
      out.kind = HostWindowEvent::Click;
      out.x = event.xbutton.x;
      out.y = event.xbutton.y;
      // X reports the wheel as buttons: down is Button5 and counts as secondary, while up,
      // Button4, counts as a primary click.
      out.secondary = event.xbutton.button == Button3 || event.xbutton.button == Button5;
      out.shift = (event.xbutton.state & ShiftMask) != 0;
      events.push_back(out);
    } else if (event.type == ConfigureNotify && event.xconfigure.window == host->window) {
      // ConfigureNotify also comes when the window only moves, so a Resized event may repeat the
      // current size.
      out.kind = HostWindowEvent::Resized;
      out.width = event.xconfigure.width;
      out.height = event.xconfigure.height;
      events.push_back(out);
    } else if (event.type == Expose && event.xexpose.window == host->window && event.xexpose.count == 0) {
      // A count of 0 marks the last of a run of Expose events, so one run gives one event. The
      // picture is not put back here; that happens at the next ShowHostPixels.
      out.kind = HostWindowEvent::Exposed;
      events.push_back(out);
    }
  }
}

// Drawing uses the kept copy, so the caller's buffer is free for reuse on return.
void ShowHostPixels(HostWindow* host, int width, int height, unsigned stride, const void* pixels) {
  if (host != nullptr && host->picture.Take(width, height, stride, pixels)) Put(host);
}

}  // namespace veltrano
