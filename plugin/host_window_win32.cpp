// The UI's child window on Windows: a child of the host's window that keeps the last
// picture and paints it with SetDIBitsToDevice (no Direct2D or OpenGL window target: the
// picture is drawn in memory by the display layer, the same way as on Linux).
#include "plugin/host_window.h"

#include <windows.h>

#include <cstring>

#include "platform/windows/win_backend.h"

namespace veltrano {

struct HostWindow {
  HWND window = nullptr;
  POINT minimum{0, 0}, maximum{0, 0};  // the sizes it may take (none: 0)
  HostPicture picture;
  std::vector<HostWindowEvent> pending;
};

namespace {

void Paint(HostWindow* host, HDC dc) {
  const HostPicture& picture = host->picture;
  if (picture.pixels.empty()) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  // The bitmap is declared as wide as its rows in memory, at four bytes a pixel, so padding at the
  // end of a row does not skew the picture. A stride of 3712 bytes gives 928 pixels, of which a
  // picture width of 920 is painted.
  info.bmiHeader.biWidth = static_cast<LONG>(picture.stride / 4);
  info.bmiHeader.biHeight = -picture.height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(picture.width), static_cast<DWORD>(picture.height), 0, 0, 0,
                    static_cast<UINT>(picture.height), picture.pixels.data(), &info, DIB_RGB_COLORS);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* host = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    host = static_cast<HostWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host));
  }
  if (host == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      Paint(host, dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_GETMINMAXINFO:
      // Read when the window stands alone (a host that gives no parent window).
      if (host->maximum.x > 0) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize = host->minimum;
        info->ptMaxTrackSize = host->maximum;
        return 0;
      }
      return DefWindowProcW(window, message, wparam, lparam);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      HostWindowEvent event;
      event.kind = HostWindowEvent::Click;
      event.x = static_cast<short>(LOWORD(lparam));
      event.y = static_cast<short>(HIWORD(lparam));
      event.secondary = message == WM_RBUTTONDOWN;
      event.shift = (wparam & MK_SHIFT) != 0;
      host->pending.push_back(event);
      return 0;
    }
    case WM_SIZE: {
      HostWindowEvent event;
      event.kind = HostWindowEvent::Resized;
      event.width = LOWORD(lparam);
      event.height = HIWORD(lparam);
      host->pending.push_back(event);
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

const wchar_t* WindowClass() {
  // The static initializer registers the class once, however many views are opened.
  static const wchar_t* name = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = platform::ThisModule();
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = L"VeltranoPluginView";
    RegisterClassW(&windowClass);
    return L"VeltranoPluginView";
  }();
  return name;
}

}  // namespace

HostWindow* OpenHostWindow(std::uintptr_t parent, int width, int height) {
  // Made before the window, since WindowProc needs it while CreateWindowExW is still running.
  auto* host = new HostWindow;
  const DWORD style = parent != 0 ? WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS : WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  host->window = CreateWindowExW(0, WindowClass(), L"Veltrano", style, 0, 0, width, height,
                                 reinterpret_cast<HWND>(parent), nullptr, platform::ThisModule(), host);
  if (host->window == nullptr) {
    delete host;
    return nullptr;
  }
  return host;
}

void CloseHostWindow(HostWindow* host) {
  if (host == nullptr) return;
  // DestroyWindow calls WindowProc before it returns, so the host is deleted only afterwards.
  DestroyWindow(host->window);
  delete host;
}

std::uintptr_t HostWindowHandle(const HostWindow* host) {
  return host != nullptr ? reinterpret_cast<std::uintptr_t>(host->window) : 0;
}

void ResizeHostWindow(HostWindow* host, int width, int height) {
  if (host == nullptr || width <= 0 || height <= 0) return;
  SetWindowPos(host->window, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

void KeepModuleLoaded() {
  HMODULE module = nullptr;  // pinned: FreeLibrary leaves it loaded
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&KeepModuleLoaded)), &module);
}

void LimitHostWindow(HostWindow* host, int minWidth, int minHeight, int maxWidth, int maxHeight) {
  if (host == nullptr) return;
  host->minimum = {minWidth, minHeight};
  host->maximum = {maxWidth, maxHeight};
}

void PollHostWindow(HostWindow* host, std::vector<HostWindowEvent>& events) {
  if (host == nullptr) return;
  // The host's thread runs the message loop; a host that only calls the idle function
  // still gets the window's messages handled here.
  MSG message;
  // Takes only messages for this window and its children, leaving the rest of the thread's queue
  // alone.
  while (PeekMessageW(&message, host->window, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  events.insert(events.end(), host->pending.begin(), host->pending.end());
  host->pending.clear();
}

void ShowHostPixels(HostWindow* host, int width, int height, unsigned stride, const void* pixels) {
  if (host == nullptr || !host->picture.Take(width, height, stride, pixels)) return;
  // Marks the whole window for repainting; UpdateWindow then runs WM_PAINT at once instead of
  // waiting for the queue to empty.
  InvalidateRect(host->window, nullptr, FALSE);
  UpdateWindow(host->window);
}

}  // namespace veltrano
