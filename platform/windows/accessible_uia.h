// What a screen reader finds in a window the program draws itself, on Windows: UI
// Automation providers for the window's parts (window_win32.cpp answers WM_GETOBJECT with
// the root). The automation core is loaded when it is first needed; where it is missing,
// nothing is offered and nothing fails.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <uiautomationcore.h>

#include <string>
#include <vector>

#include "platform/window.h"

namespace platform::uia {

// Posted to the window when a reader invokes a part: wParam is the part's id.
constexpr UINT kActivatePartMessage = WM_APP + 2;

struct Tree;
Tree* MakeTree(HWND hwnd);
// The window is going: every provider a client still holds answers that it is gone.
void FreeTree(Tree* tree);
// WM_GETOBJECT: true, with the result, when it asked for the automation root.
bool AnswerGetObject(Tree* tree, WPARAM wParam, LPARAM lParam, LRESULT& result);
void SetParts(Tree* tree, const std::vector<AccessiblePart>& parts, int focused);
void Announce(Tree* tree, const std::string& text);
// The root provider (a reference of the caller's), for the tests of this backend.
IRawElementProviderSimple* RootProvider(Tree* tree);

}  // namespace platform::uia
