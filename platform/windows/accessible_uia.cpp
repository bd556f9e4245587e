// UI Automation for the hand-drawn window (accessible_uia.h): a root fragment for the
// window's client area (the host provider gives its name and place) and one fragment per
// part, with its control type (a button, or text for the chord), name, place and keyboard
// focus, the Invoke pattern on buttons, and the polite live setting on the chord. Changes
// are raised as events while a client listens: names, focus, the children, and the
// chord's live region (or a notification, where the system has them).
#include "platform/windows/accessible_uia.h"

#include <oleauto.h>

#include <algorithm>
#include <type_traits>

#include "platform/windows/wide.h"

namespace platform::uia {
namespace {

// Ids of the automation core that its headers here do not name (or name only for C).
constexpr HRESULT kElementNotAvailable = static_cast<HRESULT>(0x80040201);
constexpr long kRootObjectId = -25;
constexpr int kAppendRuntimeId = 3;
constexpr PROPERTYID kControlTypeProperty = 30003;
constexpr PROPERTYID kNameProperty = 30005;
constexpr PROPERTYID kHasKeyboardFocusProperty = 30008;
constexpr PROPERTYID kIsKeyboardFocusableProperty = 30009;
constexpr PROPERTYID kIsEnabledProperty = 30010;
constexpr PROPERTYID kAutomationIdProperty = 30011;
constexpr PROPERTYID kIsControlElementProperty = 30016;
constexpr PROPERTYID kIsContentElementProperty = 30017;
constexpr PROPERTYID kProviderDescriptionProperty = 30107;
constexpr PROPERTYID kLiveSettingProperty = 30135;
constexpr PATTERNID kInvokePattern = 10000;
constexpr PATTERNID kTogglePattern = 10015;
constexpr PROPERTYID kToggleStateProperty = 30086;
constexpr EVENTID kFocusChangedEvent = 20005;
constexpr EVENTID kInvokedEvent = 20009;
constexpr EVENTID kLiveRegionChangedEvent = 20024;
constexpr long kButtonControl = 50000;
constexpr long kTextControl = 50020;
constexpr long kPaneControl = 50033;
constexpr long kPolite = 1;
constexpr int kChildrenInvalidated = 2;   // StructureChangeType
constexpr int kNotificationOther = 4;     // NotificationKind
constexpr int kImportantMostRecent = 1;   // NotificationProcessing: the newest replaces the rest

// The core's functions, loaded once (the import library is not part of every toolchain).
struct Core {
  LRESULT(WINAPI* returnProvider)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*) = nullptr;
  HRESULT(WINAPI* hostFromHwnd)(HWND, IRawElementProviderSimple**) = nullptr;
  HRESULT(WINAPI* raiseEvent)(IRawElementProviderSimple*, EVENTID) = nullptr;
  HRESULT(WINAPI* raiseProperty)(IRawElementProviderSimple*, PROPERTYID, VARIANT, VARIANT) = nullptr;
  HRESULT(WINAPI* raiseStructure)(IRawElementProviderSimple*, int, int*, int) = nullptr;
  HRESULT(WINAPI* raiseNotification)(IRawElementProviderSimple*, int, int, BSTR, BSTR) = nullptr;
  BOOL(WINAPI* clientsListening)() = nullptr;
  HRESULT(WINAPI* disconnect)(IRawElementProviderSimple*) = nullptr;
};

const Core& TheCore() {
  static const Core core = [] {
    Core c;
    HMODULE module = LoadLibraryW(L"uiautomationcore.dll");
    if (module == nullptr) return c;
    const auto load = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
          reinterpret_cast<void*>(GetProcAddress(module, name)));
    };
    load(c.returnProvider, "UiaReturnRawElementProvider");
    load(c.hostFromHwnd, "UiaHostProviderFromHwnd");
    load(c.raiseEvent, "UiaRaiseAutomationEvent");
    load(c.raiseProperty, "UiaRaiseAutomationPropertyChangedEvent");
    load(c.raiseStructure, "UiaRaiseStructureChangedEvent");
    load(c.raiseNotification, "UiaRaiseNotificationEvent");
    load(c.clientsListening, "UiaClientsAreListening");
    load(c.disconnect, "UiaDisconnectProvider");
    return c;
  }();
  return core;
}

bool Listening() {
  const Core& core = TheCore();
  return core.clientsListening != nullptr && core.clientsListening();
}

VARIANT Int(long value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}
VARIANT Bool(bool value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}
VARIANT Text(const std::string& text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(Wide(text).c_str());
  return v;
}

// IInvokeProvider, which the headers here leave out.
struct IInvoke : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};
constexpr IID kInvokeIid = {0x54fcb24b, 0xe18e, 0x47a2, {0xb4, 0xd3, 0xec, 0xcb, 0xe7, 0x75, 0x99, 0xa2}};

// IToggleProvider, left out the same way: a toggle button's state (0 off, 1 on).
struct IToggle : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Toggle() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ToggleState(int* state) = 0;
};
constexpr IID kToggleIid = {0x56d00bd0, 0xc4f4, 0x433c, {0xa8, 0x36, 0x1a, 0x52, 0xa5, 0x7e, 0x08, 0x92}};

class Part;

}  // namespace

class Root;

struct Tree {
  HWND hwnd = nullptr;
  Root* root = nullptr;
  std::vector<Part*> parts;
  int focused = 0;
};

namespace {

// A provider of the tree: its count of references, and after the window has gone (tree
// null) it answers so. Its providers are server-side and called on the window's thread.
class Node {
 public:
  explicit Node(Tree* tree) : tree_(tree) {}
  virtual ~Node() = default;
  void Orphan() { tree_ = nullptr; }

 protected:
  ULONG Hold() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG Drop() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  static HRESULT Options(ProviderOptions* options) {
    *options = static_cast<ProviderOptions>(ProviderOptions_ServerSideProvider | ProviderOptions_UseComThreading);
    return S_OK;
  }
  LONG refs_ = 1;
  Tree* tree_;
};

}  // namespace

class Root final : public IRawElementProviderSimple, public IRawElementProviderFragment,
                   public IRawElementProviderFragmentRoot, public Node {
 public:
  explicit Root(Tree* tree) : Node(tree) {}
  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IRawElementProviderSimple))
      *out = static_cast<IRawElementProviderSimple*>(this);
    else if (riid == __uuidof(IRawElementProviderFragment)) *out = static_cast<IRawElementProviderFragment*>(this);
    else if (riid == __uuidof(IRawElementProviderFragmentRoot)) *out = static_cast<IRawElementProviderFragmentRoot*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Hold(); }
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }
  // IRawElementProviderSimple
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override { return Options(options); }
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown** out) override {
    *out = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID id, VARIANT* value) override {
    VariantInit(value);
    if (tree_ == nullptr) return kElementNotAvailable;
    if (id == kControlTypeProperty) *value = Int(kPaneControl);
    else if (id == kProviderDescriptionProperty) *value = Text("Veltrano window");
    return S_OK;  // the rest (the name, the place) comes from the window's host provider
  }
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override {
    *out = nullptr;
    if (tree_ == nullptr) return kElementNotAvailable;
    const Core& core = TheCore();
    return core.hostFromHwnd != nullptr ? core.hostFromHwnd(tree_->hwnd, out) : S_OK;
  }
  // IRawElementProviderFragment
  HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction, IRawElementProviderFragment** out) override;
  HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** id) override {
    *id = nullptr;  // the host provider's
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* rect) override {
    *rect = {0, 0, 0, 0};  // the host provider's
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** roots) override {
    *roots = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFocus() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override {
    *out = this;
    AddRef();
    return S_OK;
  }
  // IRawElementProviderFragmentRoot
  HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** out) override;
  HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) override;
};

namespace {

class Part final : public IRawElementProviderSimple, public IRawElementProviderFragment, public IInvoke, public IToggle,
                   public Node {
 public:
  Part(Tree* tree, const AccessiblePart& part) : Node(tree), part_(part) {}
  const AccessiblePart& part() const { return part_; }
  void Update(const AccessiblePart& part) { part_ = part; }
  bool IsButton() const { return part_.role != AccessibleRole::Label; }
  bool IsToggle() const { return part_.role == AccessibleRole::ToggleButton; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IRawElementProviderSimple))
      *out = static_cast<IRawElementProviderSimple*>(this);
    else if (riid == __uuidof(IRawElementProviderFragment)) *out = static_cast<IRawElementProviderFragment*>(this);
    else if (riid == kInvokeIid && IsButton()) *out = static_cast<IInvoke*>(this);
    else if (riid == kToggleIid && IsToggle()) *out = static_cast<IToggle*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Hold(); }
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }
  // IRawElementProviderSimple
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override { return Options(options); }
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** out) override {
    *out = nullptr;
    if (tree_ == nullptr) return kElementNotAvailable;
    if (pattern == kInvokePattern && IsButton()) {
      *out = static_cast<IInvoke*>(this);
      AddRef();
    } else if (pattern == kTogglePattern && IsToggle()) {
      *out = static_cast<IToggle*>(this);
      AddRef();
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID id, VARIANT* value) override {
    VariantInit(value);
    if (tree_ == nullptr) return kElementNotAvailable;
    switch (id) {
      case kControlTypeProperty: *value = Int(IsButton() ? kButtonControl : kTextControl); break;
      case kNameProperty: *value = Text(part_.name); break;
      case kAutomationIdProperty: *value = Text(part_.id == 1 ? "chord" : "part-" + std::to_string(part_.id)); break;
      case kIsKeyboardFocusableProperty: *value = Bool(IsButton()); break;
      case kHasKeyboardFocusProperty: *value = Bool(tree_->focused == part_.id); break;
      case kIsEnabledProperty:
      case kIsControlElementProperty:
      case kIsContentElementProperty: *value = Bool(true); break;
      case kLiveSettingProperty:
        if (part_.live) *value = Int(kPolite);
        break;
      default: break;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override {
    *out = nullptr;
    return S_OK;
  }
  // IRawElementProviderFragment
  HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction, IRawElementProviderFragment** out) override {
    *out = nullptr;
    if (tree_ == nullptr) return kElementNotAvailable;
    const std::vector<Part*>& parts = tree_->parts;
    const auto at = std::find(parts.begin(), parts.end(), this);
    IRawElementProviderFragment* next = nullptr;
    if (direction == NavigateDirection_Parent) next = tree_->root;
    else if (direction == NavigateDirection_NextSibling && at != parts.end() && at + 1 != parts.end()) next = *(at + 1);
    else if (direction == NavigateDirection_PreviousSibling && at != parts.end() && at != parts.begin()) next = *(at - 1);
    if (next != nullptr) next->AddRef();
    *out = next;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** id) override {
    *id = SafeArrayCreateVector(VT_I4, 0, 2);
    if (*id == nullptr) return E_OUTOFMEMORY;
    LONG* values = nullptr;
    SafeArrayAccessData(*id, reinterpret_cast<void**>(&values));
    values[0] = kAppendRuntimeId;
    values[1] = part_.id;
    SafeArrayUnaccessData(*id);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* rect) override {
    *rect = {0, 0, 0, 0};
    if (tree_ == nullptr) return kElementNotAvailable;
    POINT corner{part_.area.left, part_.area.top};
    ClientToScreen(tree_->hwnd, &corner);
    *rect = {static_cast<double>(corner.x), static_cast<double>(corner.y), static_cast<double>(part_.area.Width()),
             static_cast<double>(part_.area.Height())};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** roots) override {
    *roots = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFocus() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override {
    *out = tree_ != nullptr ? tree_->root : nullptr;
    if (*out != nullptr) (*out)->AddRef();
    return tree_ != nullptr ? S_OK : kElementNotAvailable;
  }
  // IToggleProvider: toggling is pressing; the state follows the program's next parts.
  HRESULT STDMETHODCALLTYPE Toggle() override { return IsToggle() ? Invoke() : E_FAIL; }
  HRESULT STDMETHODCALLTYPE get_ToggleState(int* state) override {
    if (state == nullptr) return E_POINTER;
    if (tree_ == nullptr) return kElementNotAvailable;
    *state = part_.pressed ? 1 : 0;
    return S_OK;
  }
  // IInvokeProvider: pressed after the caller's call returns (the press may run a menu).
  HRESULT STDMETHODCALLTYPE Invoke() override {
    if (tree_ == nullptr) return kElementNotAvailable;
    if (!IsButton()) return E_FAIL;
    PostMessageW(tree_->hwnd, kActivatePartMessage, static_cast<WPARAM>(part_.id), 0);
    if (Listening() && TheCore().raiseEvent != nullptr) TheCore().raiseEvent(this, kInvokedEvent);
    return S_OK;
  }

 private:
  AccessiblePart part_;
};

IRawElementProviderSimple* Simple(Part* part) { return static_cast<IRawElementProviderSimple*>(part); }

}  // namespace

HRESULT Root::Navigate(NavigateDirection direction, IRawElementProviderFragment** out) {
  *out = nullptr;
  if (tree_ == nullptr) return kElementNotAvailable;
  if (tree_->parts.empty()) return S_OK;
  if (direction == NavigateDirection_FirstChild) *out = tree_->parts.front();
  else if (direction == NavigateDirection_LastChild) *out = tree_->parts.back();
  if (*out != nullptr) (*out)->AddRef();
  return S_OK;
}

HRESULT Root::ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** out) {
  *out = nullptr;
  if (tree_ == nullptr) return kElementNotAvailable;
  POINT point{static_cast<LONG>(x), static_cast<LONG>(y)};
  ScreenToClient(tree_->hwnd, &point);
  for (Part* part : tree_->parts) {
    const Rect& r = part->part().area;
    if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) {
      *out = part;
      part->AddRef();
      break;
    }
  }
  return S_OK;
}

HRESULT Root::GetFocus(IRawElementProviderFragment** out) {
  *out = nullptr;
  if (tree_ == nullptr) return kElementNotAvailable;
  for (Part* part : tree_->parts)
    if (part->part().id == tree_->focused) {
      *out = part;
      part->AddRef();
    }
  return S_OK;
}

Tree* MakeTree(HWND hwnd) {
  auto* tree = new Tree;
  tree->hwnd = hwnd;
  tree->root = new Root(tree);
  return tree;
}

namespace {

void Let(Part* part) {
  part->Orphan();
  if (TheCore().disconnect != nullptr) TheCore().disconnect(Simple(part));
  part->Release();
}

}  // namespace

void FreeTree(Tree* tree) {
  if (tree == nullptr) return;
  // The system lets go of what it holds of the window's providers.
  if (TheCore().returnProvider != nullptr) TheCore().returnProvider(tree->hwnd, 0, 0, nullptr);
  for (Part* part : tree->parts) Let(part);
  tree->parts.clear();
  tree->root->Orphan();
  if (TheCore().disconnect != nullptr) TheCore().disconnect(tree->root);
  tree->root->Release();
  delete tree;
}

bool AnswerGetObject(Tree* tree, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const Core& core = TheCore();
  if (tree == nullptr || core.returnProvider == nullptr || static_cast<long>(lParam) != kRootObjectId) return false;
  result = core.returnProvider(tree->hwnd, wParam, lParam, tree->root);
  return true;
}

void SetParts(Tree* tree, const std::vector<AccessiblePart>& parts, int focused) {
  if (tree == nullptr) return;
  const Core& core = TheCore();
  const bool listening = Listening();
  bool same = parts.size() == tree->parts.size();
  for (size_t i = 0; same && i < parts.size(); ++i) same = tree->parts[i]->part().id == parts[i].id;
  if (!same) {
    for (Part* part : tree->parts) Let(part);
    tree->parts.clear();
    for (const AccessiblePart& given : parts) tree->parts.push_back(new Part(tree, given));
    if (listening && core.raiseStructure != nullptr) core.raiseStructure(tree->root, kChildrenInvalidated, nullptr, 0);
  } else {
    for (size_t i = 0; i < parts.size(); ++i) {
      Part* part = tree->parts[i];
      const std::string before = part->part().name;
      const bool pressedBefore = part->part().pressed;
      part->Update(parts[i]);
      if (!listening || core.raiseProperty == nullptr) continue;
      if (part->IsToggle() && pressedBefore != parts[i].pressed)
        core.raiseProperty(Simple(part), kToggleStateProperty, Int(pressedBefore ? 1 : 0), Int(parts[i].pressed ? 1 : 0));
      if (before == parts[i].name) continue;
      VARIANT was = Text(before), now = Text(parts[i].name);
      core.raiseProperty(Simple(part), kNameProperty, was, now);
      VariantClear(&was);
      VariantClear(&now);
    }
  }
  const bool focusMoved = tree->focused != focused;
  tree->focused = focused;
  if (!focusMoved || !listening || core.raiseEvent == nullptr) return;
  for (Part* part : tree->parts)
    if (part->part().id == focused) core.raiseEvent(Simple(part), kFocusChangedEvent);
}

void Announce(Tree* tree, const std::string& text) {
  if (tree == nullptr || tree->parts.empty() || !Listening()) return;
  const Core& core = TheCore();
  Part* live = tree->parts.front();
  if (core.raiseNotification != nullptr) {
    BSTR said = SysAllocString(Wide(text).c_str());
    BSTR activity = SysAllocString(L"veltrano-chord");
    core.raiseNotification(Simple(live), kNotificationOther, kImportantMostRecent, said, activity);
    SysFreeString(said);
    SysFreeString(activity);
  } else if (core.raiseEvent != nullptr && live->part().live && live->part().name == text) {
    core.raiseEvent(Simple(live), kLiveRegionChangedEvent);  // the region's name is what is said
  }
}

IRawElementProviderSimple* RootProvider(Tree* tree) {
  if (tree == nullptr) return nullptr;
  tree->root->AddRef();
  return tree->root;
}

}  // namespace platform::uia
