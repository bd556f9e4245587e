// What a screen reader finds in the main window: the chord as a live part named with the
// spoken chord, and the buttons the last frame put there, named with what they show or
// do; the keyboard's focus on them (Tab, Shift+Tab, Enter, Space, Escape) while the
// virtual keyboard, which takes those keys, is hidden. A chord is announced once it has
// stood 300 ms, so that a rolled chord is said once.
#include <cmath>

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "display/spoken.h"
#include "display/ui_text.h"
#include "display/typing_view.h"

namespace veltrano {
namespace {

constexpr int kVkReturn = 0x0D;
constexpr int kVkSpace = 0x20;

std::string ButtonName(const ViewFrame& frame, ViewButton button) {
  const Language language = frame.language;
  switch (button) {
    case ViewButton::DeviceSelector: return FillText(UiText(language, Text::AccessibleInput), frame.deviceText);
    case ViewButton::KeySelector:
      // Without a key the button reads "Key: Auto" or "Key: Detect", which say it already.
      if (frame.key == nullptr) return frame.keyButtonText;
      return FillText(UiText(language, Text::AccessibleKey), frame.keyButtonText);
    case ViewButton::Typing: return UiText(language, Text::TipTyping);
    case ViewButton::Strip: return UiText(language, Text::TipStrip);
    case ViewButton::Pin: return UiText(language, Text::TipPin);
    case ViewButton::Language: return UiText(language, Text::TipLanguage);
    case ViewButton::Update: return UiText(language, Text::TipUpdate);
    case ViewButton::None: break;
  }
  return "";
}

platform::Rect Pixels(float x, float y, float w, float h, float scale) {
  const auto px = [&](float v) { return static_cast<std::int32_t>(std::lround(v * scale)); };
  return {px(x), px(y), px(x + w), px(y + h)};
}

int PartOf(ViewButton button) { return kFirstButtonPart + static_cast<int>(button); }

}  // namespace

std::vector<platform::AccessiblePart> AccessibleParts(const ViewFrame& frame, const ViewLayout& layout, float scale,
                                                      bool typingShown) {
  std::vector<platform::AccessiblePart> parts;
  parts.push_back({kChordPart, platform::AccessibleRole::Label, SpokenChord(frame),
                   Pixels(layout.chord.x, layout.chord.y, layout.chord.w, layout.chord.h, scale), true});
  for (const ButtonRect& r : LayoutButtons(layout)) {
    const bool menu = r.button == ViewButton::DeviceSelector || r.button == ViewButton::KeySelector;
    const bool toggle = r.button == ViewButton::Pin || r.button == ViewButton::Strip || r.button == ViewButton::Typing;
    const bool pressed = (r.button == ViewButton::Pin && frame.pinned) || (r.button == ViewButton::Strip && frame.strip) ||
                         (r.button == ViewButton::Typing && typingShown);
    parts.push_back({PartOf(r.button),
                     menu     ? platform::AccessibleRole::MenuButton
                     : toggle ? platform::AccessibleRole::ToggleButton
                              : platform::AccessibleRole::Button,
                     ButtonName(frame, r.button), Pixels(r.x, r.y, r.w, r.h, scale), false, pressed});
  }
  // The keyboard and the staff as text: the notes that sound, where the keys are drawn.
  const KeyboardBox& keys = layout.keyboard;
  if (keys.w > 0) parts.push_back({kNotesPart, platform::AccessibleRole::Label, SpokenNotes(frame),
                                   Pixels(keys.x, keys.y, keys.w, keys.h, scale), false});
  // The recent chords, below the chord where the main view writes them.
  if (!layout.strip && !frame.recentChords.empty()) {
    std::string recent;
    for (const std::string& symbol : frame.recentChords) recent += (recent.empty() ? "" : ", ") + symbol;
    parts.push_back({kRecentPart, platform::AccessibleRole::Label, FillText(UiText(frame.language, Text::AccessibleRecent), recent),
                     Pixels(layout.chord.x, layout.chord.y + layout.chord.h, layout.chord.w, 20, scale), false});
  }
  // The strip's key and device, which it shows in boxes that are no buttons.
  if (layout.strip && !layout.inHost) {
    for (const auto& [id, box] : {std::pair{kStripKeyPart, StripKeyBox(layout)}, std::pair{kStripDevicePart, StripDeviceBox(layout)}})
      parts.push_back({id, platform::AccessibleRole::Label, ButtonName(frame, box.button), Pixels(box.x, box.y, box.w, box.h, scale), false});
  }
  return parts;
}

platform::Rect ButtonPixels(const AppState& app, ViewButton button) {
  for (const ButtonRect& r : LayoutButtons(app.layout))
    if (r.button == button) return Pixels(r.x, r.y, r.w, r.h, Scale(app.mainContext));
  return {};
}

void UpdateAccessibility(AppState& app, const ViewFrame& frame) {
  const bool typingShown = app.typingWindow != nullptr && platform::IsAppWindowVisible(app.typingWindow);
  std::vector<platform::AccessiblePart> parts = AccessibleParts(frame, app.layout, Scale(app.mainContext), typingShown);
  // A button the layout no longer has cannot keep the focus.
  bool focusShown = false;
  for (const platform::AccessiblePart& part : parts) focusShown = focusShown || part.id == PartOf(app.focusedButton);
  if (!focusShown) app.focusedButton = ViewButton::None;
  const int focus = app.focusedButton == ViewButton::None ? 0 : PartOf(app.focusedButton);
  if (parts != app.accessibleParts || focus != app.accessibleFocus) {
    // The focused selector's new value is said (its name carries it), and so is a toggle
    // changed from elsewhere (a key, a click): a reader says the focused one's itself.
    for (const platform::AccessiblePart& part : parts)
      for (const platform::AccessiblePart& before : app.accessibleParts) {
        if (part.id != before.id) continue;
        if (part.id == focus && part.name != before.name) platform::AnnounceText(app.mainWindow, part.name);
        if (part.id != focus && part.role == platform::AccessibleRole::ToggleButton && part.pressed != before.pressed)
          platform::AnnounceText(app.mainWindow, part.name + UiText(frame.language, Text::SpokenComma) +
                                                     UiText(frame.language, part.pressed ? Text::SpokenOn : Text::SpokenOff));
      }
    platform::SetAccessibleParts(app.mainWindow, parts, focus);
    app.accessibleParts = std::move(parts);
    app.accessibleFocus = focus;
  }
  const std::string& spoken = app.accessibleParts.front().name;
  if (spoken == app.spokenChord) return;
  app.spokenChord = spoken;
  app.spokenSilence = !frame.HasChord();
  // Silence is in the name; saying it after every chord would only crowd the chords, and a
  // chord that did not stand is not said.
  if (app.spokenSilence) {
    platform::KillAppTimer(app.mainWindow, kTimerSpokenChord);
    app.spokenAnnounced.clear();
    return;
  }
  platform::SetAppTimer(app.mainWindow, kTimerSpokenChord, kSpokenChordMs);  // again from now
}

void UpdateTypingAccessibility(AppState& app, int width, int height) {
  const ViewFrame& frame = CurrentFrame(app);
  const std::string from = TypingOctaveName(app.typingKeyboard.baseNote, app.choices.names.notes, app.choices.middleC);
  std::vector<platform::AccessiblePart> parts = {
      {kTypingPart, platform::AccessibleRole::Label, FillText(UiText(frame.language, Text::AccessibleTyping), from),
       {0, 0, width, height}, false},
      {kNotesPart, platform::AccessibleRole::Label, SpokenNotes(frame), {0, 0, width, height}, false}};
  if (parts == app.typingAccessibleParts) return;
  platform::SetAccessibleParts(app.typingWindow, parts, 0);
  app.typingAccessibleParts = std::move(parts);
}

void SpokenChordDue(AppState& app) {
  platform::KillAppTimer(app.mainWindow, kTimerSpokenChord);
  if (app.spokenChord == app.spokenAnnounced || app.spokenSilence) return;
  app.spokenAnnounced = app.spokenChord;
  platform::AnnounceText(app.mainWindow, app.spokenChord);
  WriteTrace("Announced: " + app.spokenChord + "\n");
}

bool FocusKeyDown(AppState& app, const platform::WindowEvent& e) {
  if (e.ctrl || e.alt) return false;
  const std::vector<ButtonRect> buttons = LayoutButtons(app.layout.strip == app.strip ? app.layout : ViewLayout{.strip = app.strip});
  if (buttons.empty()) return false;
  if (e.key == kVkTab) {
    size_t at = buttons.size();  // none yet: Tab takes the first, Shift+Tab the last
    for (size_t i = 0; i < buttons.size(); ++i)
      if (buttons[i].button == app.focusedButton) at = i;
    const size_t n = buttons.size();
    const size_t next = at == n ? (e.shift ? n - 1 : 0) : (e.shift ? (at + n - 1) % n : (at + 1) % n);
    app.focusedButton = buttons[next].button;
    platform::InvalidateWindow(app.mainWindow);
    return true;
  }
  if (e.key == kVkEscape && app.focusedButton != ViewButton::None) {
    app.focusedButton = ViewButton::None;
    platform::InvalidateWindow(app.mainWindow);
    return true;
  }
  if ((e.key == kVkReturn || e.key == kVkSpace) && app.focusedButton != ViewButton::None) {
    if (!e.repeat) PressButton(app, app.focusedButton, true);
    return true;
  }
  return false;
}

void PartActivated(AppState& app, int part) {
  if (part <= kFirstButtonPart) return;
  const ViewButton button = static_cast<ViewButton>(part - kFirstButtonPart);
  for (const ButtonRect& r : LayoutButtons(app.layout))
    if (r.button == button) PressButton(app, button, true);
}

}  // namespace veltrano
