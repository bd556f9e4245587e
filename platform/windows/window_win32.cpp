// The Win32 window backend. The interactive program on Windows is not built yet: windowing
// reports that it is not available, so `veltrano.exe` without a mode ends with the
// command-line modes' message; every command-line mode works without it.
#include "platform/window.h"

namespace platform {

bool InitWindowing() { return false; }
void SetWindowProc(WindowProc, void*) {}
void SetDisplayLostHandler(void (*)()) {}
Window* CreateAppWindow(const std::string&, bool, int, int) { return nullptr; }
void DestroyAppWindow(Window*) {}
void ShowAppWindow(Window*) {}
void HideAppWindow(Window*) {}
bool IsAppWindowVisible(Window*) { return false; }
unsigned WindowDpi(Window*) { return 96; }
Rect OuterRect(Window*) { return {}; }
void ClientSize(Window*, int& width, int& height) { width = height = 0; }
bool IsFramed(Window*) { return true; }
void PlaceWindow(Window*, int, int, int, int) {}
void ClientSizeForOuter(Window*, const Rect& outer, int& width, int& height) {
  width = outer.Width();
  height = outer.Height();
}
void SetOuterRect(Window*, const Rect&) {}
void MoveWindowTo(Window*, int, int) {}
void SetBorderless(Window*, bool) {}
void SetTopmost(Window*, bool) {}
void InvalidateWindow(Window*) {}
void FocusAppWindow(Window*) {}
bool PrimaryWorkArea(Rect&) { return false; }
bool WorkAreaNearest(Window*, Rect&) { return false; }
bool WorkAreaNearestRect(const Rect&, Rect&) { return false; }
bool IsOnPrimaryMonitor(Window*) { return true; }
void SetWindowTarget(Window*, DrawTarget*) {}
void SetAppTimer(Window*, int, unsigned) {}
void KillAppTimer(Window*, int) {}
int RunMainLoop() { return 1; }
void QuitMainLoop(int) {}
int ShowPopupMenu(Window*, const std::vector<MenuItem>&) { return 0; }
BoxResult ShowMessageBox(Window*, const std::string&, const std::string&, BoxIcon, BoxButtons, const std::string&) {
  return BoxResult::Ok;
}
bool SetClipboardText(const std::string&) { return false; }
bool OpenUrl(const std::string&) { return false; }

}  // namespace platform
