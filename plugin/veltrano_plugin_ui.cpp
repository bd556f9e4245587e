// The plug-in's UI: the program's main view (or its strip when the window is low) drawn
// by the display layer into memory and shown in a child window of the host's. At each
// idle call it reads the notes the audio side handed over and draws again when they or
// the settings changed: at most one analysis per frame, none on the audio thread.
#include "DistrhoPlugin.hpp"
#include "DistrhoUI.hpp"

#include <algorithm>
#include <vector>

#include "plugin/host_window.h"
#include "plugin/veltrano_plugin.h"

// The view is redrawn only from uiIdle(), after the constructor's first try: other callbacks just
// set dirty_, and a new snapshot version sets it as well. The UI works on its own copy of the
// settings and writes clicks and resizes back to both the shared copy and the host. Sizes are
// saved in DIP but windows and pictures are measured in pixels, so each crossing applies the
// host's scale factor.
START_NAMESPACE_DISTRHO

namespace {

class VeltranoUI : public UI {
 public:
  VeltranoUI() : UI(DISTRHO_UI_DEFAULT_WIDTH, DISTRHO_UI_DEFAULT_HEIGHT) {
    shared_ = dynamic_cast<veltrano::PluginShared*>(static_cast<Plugin*>(getPluginInstancePointer()));
    if (shared_ != nullptr) settings_ = shared_->Settings();
    const double scale = getScaleFactor() > 0 ? getScaleFactor() : 1.0;
    const uint width = static_cast<uint>(settings_.width * scale + 0.5);
    const uint height = static_cast<uint>(settings_.height * scale + 0.5);
    veltrano::KeepModuleLoaded();
    window_ = veltrano::OpenHostWindow(getParentWindowHandle(), static_cast<int>(width), static_cast<int>(height));
    Limit(scale);
    // The saved size is asked for at the first idle call: some wrappers do not hold the UI
    // yet while it is being made.
    if (width != getWidth() || height != getHeight()) {
      pendingWidth_ = width;
      pendingHeight_ = height;
    }
    Redraw();
  }

  ~VeltranoUI() override { veltrano::CloseHostWindow(window_); }

 protected:
  uintptr_t getNativeWindowHandle() const noexcept override { return veltrano::HostWindowHandle(window_); }

  void parameterChanged(uint32_t, float) override {}  // the view reads the notes themselves

  // Only the UI's copy changes here and nothing is sent back, so a value coming from the host
  // cannot echo.
  void stateChanged(const char* key, const char* value) override {
    if (key == nullptr || !veltrano::ReadSetting(settings_, key, value != nullptr ? value : "")) return;
    if (std::string_view(key) == veltrano::kStateSize) {
      const double scale = getScaleFactor() > 0 ? getScaleFactor() : 1.0;
      setSize(static_cast<uint>(settings_.width * scale + 0.5), static_cast<uint>(settings_.height * scale + 0.5));
    }
    dirty_ = true;
  }

  // The picture's pixel size is left alone here; it follows the Resized event the child window
  // reports to uiIdle().
  void sizeChanged(uint width, uint height) override {
    UI::sizeChanged(width, height);
    veltrano::ResizeHostWindow(window_, static_cast<int>(width), static_cast<int>(height));
    dirty_ = true;
  }

  void uiScaleFactorChanged(double scale) override {
    Limit(scale > 0 ? scale : 1.0);
    dirty_ = true;
  }

  void uiIdle() override {
    if (pendingWidth_ != 0) {
      const uint width = pendingWidth_, height = pendingHeight_;
      pendingWidth_ = pendingHeight_ = 0;
      setSize(width, height);
    }
    events_.clear();
    veltrano::PollHostWindow(window_, events_);
    for (const veltrano::HostWindowEvent& event : events_) {
      switch (event.kind) {
        case veltrano::HostWindowEvent::Click:
          if (view_.Click(settings_, static_cast<float>(event.x), static_cast<float>(event.y), event.secondary, event.shift))
            SaveSettings();
          break;
        case veltrano::HostWindowEvent::Resized:
          if (event.width != pixelWidth_ || event.height != pixelHeight_) {
            pixelWidth_ = event.width;
            pixelHeight_ = event.height;
            RememberSize();
            dirty_ = true;
          }
          break;
        case veltrano::HostWindowEvent::Exposed:
          shown_ = false;
          break;
      }
    }
    if (shared_ != nullptr && shared_->snapshot.Version() != version_) dirty_ = true;
    if (dirty_) Redraw();
    else if (!shown_) Show();
  }

 private:
  void Redraw() {
    veltrano::NoteMask notes, named;
    bool sustain = false;
    if (shared_ != nullptr) {
      const uint32_t version = shared_->snapshot.Version();
      if (!shared_->snapshot.Read(notes, named, sustain)) return;  // again at the next idle call
      version_ = version;
    }
    if (pixelWidth_ <= 0) {
      pixelWidth_ = static_cast<int>(getWidth());
      pixelHeight_ = static_cast<int>(getHeight());
    }
    dirty_ = false;
    if (view_.Draw(notes, named, sustain, settings_, pixelWidth_, pixelHeight_, getScaleFactor())) Show();
  }

  void Show() {
    // WithPixels() takes a plain function pointer, so the lambda captures nothing and the window
    // travels through the user argument.
    view_.WithPixels(
        [](int width, int height, unsigned stride, const void* pixels, void* user) {
          veltrano::ShowHostPixels(static_cast<veltrano::HostWindow*>(user), width, height, stride, pixels);
        },
        window_);
    shown_ = true;
  }

  // The settings go to the plug-in (saved with the project) and to the host.
  void SaveSettings() {
    if (shared_ != nullptr) shared_->SetSettings(settings_);
    // Every key is sent, since Click() tells only that something changed, not which setting.
    for (const char* key : veltrano::kStateKeys) setState(key, veltrano::SettingText(settings_, key).c_str());
    dirty_ = true;
  }

  // The smallest and largest sizes, for the host (its resize checks) and the window
  // system (hosts that size an embedded window from its size hints).
  void Limit(double scale) {
    const auto pixels = [scale](int dip) { return static_cast<int>(dip * scale + 0.5); };
    setGeometryConstraints(static_cast<uint>(pixels(veltrano::kViewMinWidth)), static_cast<uint>(pixels(veltrano::kViewMinHeight)));
    veltrano::LimitHostWindow(window_, pixels(veltrano::kViewMinWidth), pixels(veltrano::kViewMinHeight),
                              pixels(veltrano::kViewMaxWidth), pixels(veltrano::kViewMaxHeight));
  }

  // Converts the window's pixels back to DIP, so 1380 at scale 1.5 is kept as 920. The clamp
  // limits only what is saved: a window 300 pixels wide at scale 1 is stored as 320 but still
  // drawn at 300.
  void RememberSize() {
    const double scale = getScaleFactor() > 0 ? getScaleFactor() : 1.0;
    veltrano::PluginSettings sized = settings_;
    sized.width = std::clamp(static_cast<int>(pixelWidth_ / scale + 0.5), veltrano::kViewMinWidth, veltrano::kViewMaxWidth);
    sized.height = std::clamp(static_cast<int>(pixelHeight_ / scale + 0.5), veltrano::kViewMinHeight, veltrano::kViewMaxHeight);
    // Stopping on an unchanged size keeps a resize that merely applied the saved size from being
    // reported to the host as a new setting.
    if (sized.width == settings_.width && sized.height == settings_.height) return;
    settings_ = sized;
    if (shared_ != nullptr) shared_->SetSettings(settings_);
    setState(veltrano::kStateSize, veltrano::SettingText(settings_, veltrano::kStateSize).c_str());
  }

  veltrano::PluginShared* shared_ = nullptr;
  veltrano::PluginSettings settings_;
  veltrano::PluginView view_;
  veltrano::HostWindow* window_ = nullptr;
  std::vector<veltrano::HostWindowEvent> events_;
  uint32_t version_ = ~0u;
  int pixelWidth_ = 0, pixelHeight_ = 0;
  uint pendingWidth_ = 0, pendingHeight_ = 0;  // the saved size, until the first idle call
  // dirty_ asks for a new picture; shown_ tells whether the last one is still on screen.
  bool dirty_ = true, shown_ = false;

  DISTRHO_DECLARE_NON_COPYABLE(VeltranoUI)
};

}  // namespace

UI* createUI() { return new VeltranoUI(); }

END_NAMESPACE_DISTRHO
