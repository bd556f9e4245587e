// The window's UI Automation providers under Wine: WM_GETOBJECT answered with the root,
// the parts as fragments with their control types, names, places, focus and live setting,
// the Invoke pattern pressing a button through the window procedure, and a window gone
// leaving its providers answering that they are gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window.h"
#include "platform/windows/win_backend.h"

namespace platform {

// The Invoke pattern's interface as a client sees it (the system headers here leave it out).
struct InvokePattern : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};
// IToggleProvider's methods: a toggle's state, 0 off and 1 on.
struct TogglePattern : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Toggle() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ToggleState(int* state) = 0;
};

namespace {

std::vector<int> gActivated;

bool Proc(Window*, const WindowEvent& event, void*) {
  if (event.kind == EventKind::Activate) gActivated.push_back(event.part);
  return event.kind == EventKind::Activate;
}

struct Released {
  IUnknown* p = nullptr;
  ~Released() {
    if (p) p->Release();
  }
};

// A fragment's simple provider, with a reference the caller releases.
IRawElementProviderSimple* SimpleOf(IRawElementProviderFragment* fragment) {
  IRawElementProviderSimple* simple = nullptr;
  fragment->QueryInterface(__uuidof(IRawElementProviderSimple), reinterpret_cast<void**>(&simple));
  return simple;
}

IRawElementProviderFragment* Fragment(IUnknown* from) {
  IRawElementProviderFragment* fragment = nullptr;
  from->QueryInterface(__uuidof(IRawElementProviderFragment), reinterpret_cast<void**>(&fragment));
  return fragment;
}

VARIANT Property(IRawElementProviderFragment* fragment, PROPERTYID id) {
  IRawElementProviderSimple* simple = nullptr;
  fragment->QueryInterface(__uuidof(IRawElementProviderSimple), reinterpret_cast<void**>(&simple));
  VARIANT value;
  VariantInit(&value);
  if (simple != nullptr) {
    simple->GetPropertyValue(id, &value);
    simple->Release();
  }
  return value;
}

std::string Name(IRawElementProviderFragment* fragment) {
  VARIANT v = Property(fragment, 30005);
  std::string name;
  if (v.vt == VT_BSTR)
    for (const wchar_t* c = v.bstrVal; *c; ++c) name += static_cast<char>(*c < 0x80 ? *c : '?');
  VariantClear(&v);
  return name;
}

long Long(IRawElementProviderFragment* fragment, PROPERTYID id) {
  VARIANT v = Property(fragment, id);
  return v.vt == VT_I4 ? v.lVal : v.vt == VT_BOOL ? (v.boolVal ? 1 : 0) : -1;
}

TEST(UiAutomation, TheWindowsPartsAreProviders) {
  ASSERT_TRUE(InitWindowing());
  SetWindowProc(Proc, nullptr);
  Window* window = CreateAppWindow("Veltrano test", false, 50, 50);
  ASSERT_NE(window, nullptr);
  PlaceWindow(window, 50, 50, 400, 200);
  ShowAppWindow(window);
  const HWND hwnd = WindowHandle(window);
  EXPECT_EQ(AccessibleRoot(window), nullptr);  // no parts yet: the system's own answer
  SetAccessibleParts(window,
                     {{1, AccessibleRole::Label, "C major, root position", {10, 10, 210, 60}, true},
                      {102, AccessibleRole::MenuButton, "Key: Auto", {220, 10, 300, 34}, false},
                      {105, AccessibleRole::ToggleButton, "Keep on top", {310, 10, 340, 34}, false, true}},
                     105);
  // The window answers the automation root's request.
  EXPECT_NE(SendMessageW(hwnd, WM_GETOBJECT, 0, static_cast<LPARAM>(-25)), 0);

  Released root{AccessibleRoot(window)};
  ASSERT_NE(root.p, nullptr);
  Released rootFragment{Fragment(root.p)};
  ASSERT_NE(rootFragment.p, nullptr);
  auto* top = static_cast<IRawElementProviderFragment*>(rootFragment.p);
  IRawElementProviderFragment* first = nullptr;
  ASSERT_EQ(top->Navigate(NavigateDirection_FirstChild, &first), S_OK);
  ASSERT_NE(first, nullptr);
  Released chord{first};
  EXPECT_EQ(Name(first), "C major, root position");
  EXPECT_EQ(Long(first, 30003), 50020);  // text
  EXPECT_EQ(Long(first, 30135), 1);      // a polite live region
  EXPECT_EQ(Long(first, 30009), 0);      // not focusable
  IRawElementProviderFragment* second = nullptr;
  ASSERT_EQ(first->Navigate(NavigateDirection_NextSibling, &second), S_OK);
  ASSERT_NE(second, nullptr);
  Released key{second};
  EXPECT_EQ(Name(second), "Key: Auto");
  EXPECT_EQ(Long(second, 30003), 50000);  // a button
  IRawElementProviderFragment* third = nullptr;
  second->Navigate(NavigateDirection_NextSibling, &third);
  ASSERT_NE(third, nullptr);
  Released pin{third};
  EXPECT_EQ(Long(third, 30008), 1);  // has the keyboard focus
  // A toggle button: the Toggle pattern (10015), on; a menu button has none.
  IRawElementProviderSimple* simple = SimpleOf(third);
  ASSERT_NE(simple, nullptr);
  Released pinToggleSimple{simple};
  IUnknown* toggle = nullptr;
  ASSERT_EQ(simple->GetPatternProvider(10015, &toggle), S_OK);
  ASSERT_NE(toggle, nullptr);
  Released toggleHeld{toggle};
  int state = -1;
  ASSERT_EQ(static_cast<TogglePattern*>(toggle)->get_ToggleState(&state), S_OK);
  EXPECT_EQ(state, 1);
  IRawElementProviderSimple* keySimple = SimpleOf(second);
  ASSERT_NE(keySimple, nullptr);
  Released keyHeld{keySimple};
  IUnknown* noToggle = nullptr;
  keySimple->GetPatternProvider(10015, &noToggle);
  EXPECT_EQ(noToggle, nullptr);
  IRawElementProviderFragment* none = nullptr;
  third->Navigate(NavigateDirection_NextSibling, &none);
  EXPECT_EQ(none, nullptr);
  // Its place on the screen: the client rectangle's, moved to the window.
  UiaRect place{};
  ASSERT_EQ(third->get_BoundingRectangle(&place), S_OK);
  POINT corner{310, 10};
  ClientToScreen(hwnd, &corner);
  EXPECT_EQ(place.left, corner.x);
  EXPECT_EQ(place.width, 30);
  // The root finds the focused part and the part under a point.
  IRawElementProviderFragmentRoot* fragmentRoot = nullptr;
  root.p->QueryInterface(__uuidof(IRawElementProviderFragmentRoot), reinterpret_cast<void**>(&fragmentRoot));
  ASSERT_NE(fragmentRoot, nullptr);
  Released rootRoot{fragmentRoot};
  IRawElementProviderFragment* focus = nullptr;
  fragmentRoot->GetFocus(&focus);
  ASSERT_NE(focus, nullptr);
  Released focusHeld{focus};
  EXPECT_EQ(Name(focus), "Keep on top");
  IRawElementProviderFragment* under = nullptr;
  POINT inKey{230, 20};
  ClientToScreen(hwnd, &inKey);
  fragmentRoot->ElementProviderFromPoint(inKey.x, inKey.y, &under);
  ASSERT_NE(under, nullptr);
  Released underHeld{under};
  EXPECT_EQ(Name(under), "Key: Auto");

  // Invoke: the press reaches the window procedure after the call.
  IRawElementProviderSimple* pinSimple = simple;  // Keep on top's, held above
  IUnknown* invoke = nullptr;
  ASSERT_EQ(pinSimple->GetPatternProvider(10000, &invoke), S_OK);
  ASSERT_NE(invoke, nullptr);
  Released invokeHeld{invoke};
  EXPECT_EQ(static_cast<InvokePattern*>(invoke)->Invoke(), S_OK);
  MSG message;
  for (int i = 0; i < 100 && gActivated.empty(); ++i)
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_EQ(gActivated, std::vector<int>{105});
  IUnknown* noInvoke = nullptr;
  IRawElementProviderSimple* chordSimple = nullptr;
  first->QueryInterface(__uuidof(IRawElementProviderSimple), reinterpret_cast<void**>(&chordSimple));
  chordSimple->GetPatternProvider(10000, &noInvoke);
  EXPECT_EQ(noInvoke, nullptr);  // the chord is no button
  chordSimple->Release();

  // New names are the same fragments' names; the window gone, they say so.
  SetAccessibleParts(window,
                     {{1, AccessibleRole::Label, "no notes", {10, 10, 210, 60}, true},
                      {102, AccessibleRole::MenuButton, "Key: C major", {220, 10, 300, 34}, false},
                      {105, AccessibleRole::Button, "Keep on top", {310, 10, 340, 34}, false}},
                     0);
  EXPECT_EQ(Name(first), "no notes");
  EXPECT_EQ(Name(second), "Key: C major");
  EXPECT_EQ(Long(third, 30008), 0);
  AnnounceText(window, "no notes");  // with no client listening: nothing to do, nothing fails
  DestroyAppWindow(window);
  VARIANT gone;
  EXPECT_EQ(pinSimple->GetPropertyValue(30005, &gone), static_cast<HRESULT>(0x80040201));
}

}  // namespace
}  // namespace platform
