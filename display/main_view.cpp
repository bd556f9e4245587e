// Main view rendering: header, card with chips and staff, chord texts, sustain, keyboard.
#include "display/main_view.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "display/palette.h"
#include "display/staff.h"
#include "display/strip_view.h"
#include "display/ui_text.h"
#include "engine/note_names.h"

namespace veltrano {
namespace {

using palette::Pal;

constexpr int kRegular = 400;
constexpr int kSemibold = 600;

// Boxes as x, y, width, height. DrawHeader and HitButton both read this table, so moving a button
// here moves its picture and its click area together. The positions are fixed and do not follow
// the window's width.
constexpr ButtonRect kHeaderButtons[] = {
    {ViewButton::DeviceSelector, 370, 29, 210, 24}, {ViewButton::KeySelector, 592, 29, 104, 24},
    {ViewButton::Typing, 708, 29, 42, 24},          {ViewButton::Strip, 762, 29, 32, 24},
    {ViewButton::Pin, 806, 29, 32, 24},             {ViewButton::Language, 850, 30, 28, 22},
    {ViewButton::Update, 890, 30, 22, 22},
};

// All four edges count as inside. That is unambiguous here because the boxes tested never touch:
// the header's are 12 apart.
bool Inside(const ButtonRect& r, float x, float y) { return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h; }

// The header is laid out for a view 920 DIP wide; in a wider plug-in window (drawn out
// sideways in its host) its buttons keep to the right edge.
constexpr float kHeaderLaidOutFor = 920;
float HeaderShift(const ViewFrame& frame, float width) {
  return frame.inHost ? std::max(width - kHeaderLaidOutFor, 0.0f) : 0.0f;
}

ButtonRect Shifted(ButtonRect r, float shift) {
  r.x += shift;
  return r;
}

// The button's box; the rectangle for its contents.
ButtonRect DrawHeaderButton(DrawContext& c, ViewButton button, float shift) {
  const ButtonRect r = Shifted(HeaderButton(button), shift);
  FillRoundedRect(c, r.x, r.y, r.w, r.h, 5, Pal(c).HeaderButtonFill);
  StrokeRoundedRect(c, r.x, r.y, r.w, r.h, 5, Pal(c).HeaderButtonBorder, 0.5f);
  return r;
}

void DrawHeader(const ViewFrame& frame, const ViewResources& resources, DrawContext& c, float width) {
  FillRect(c, 0, 0, width, 82, Pal(c).HeaderBar);
  if (resources.logoImage) DrawBitmap(c, resources.logoImage.get(), 34, 15, 52, 52, "logo");
  const float titleWidth = MeasureTextWidth(c, "Veltrano", 28, kSemibold);
  DrawTextAt(c, "Veltrano", 106, 15, titleWidth, 34, 28, Pal(c).WhiteColor, 0, kSemibold);
  DrawTextAt(c, "by Ostrander", 106, 48, 160, 16, 11, Pal(c).MakerLine, 0, kRegular);
  DrawTextAt(c, "V" + frame.versionText, 106 + titleWidth - 52, 50, 52, 13, 9, Pal(c).VersionText, 2, kRegular);

  // Each button's contents sit at fixed offsets inside its box. Inside a host only the key
  // and language buttons are there: the host owns the input, the window and updates.
  const float shift = HeaderShift(frame, width);
  ButtonRect r;
  if (!frame.inHost) {
    r = DrawHeaderButton(c, ViewButton::DeviceSelector, shift);
    DrawTextAt(c, frame.deviceText, r.x + 8, r.y + 3, 168, 18, 13, Pal(c).HeaderText, 0, kRegular);
    DrawTextAt(c, "\u21c5", r.x + r.w - 24, r.y + 2, 18, 18, 12, Pal(c).HeaderText, 1, kRegular);
    DrawInputMeter(c, r, frame.inputLevelDb);
  }
  r = DrawHeaderButton(c, ViewButton::KeySelector, shift);
  // The label on one line: a detected key that does not fit is marked with a tick (its
  // accessible name keeps the words).
  const bool fits = MeasureTextWidth(c, frame.keyButtonText, 13, kSemibold) <= 72;
  DrawTextAt(c, fits ? frame.keyButtonText : frame.keyButtonShort, r.x + 8, r.y + 3, 72, 18, 13, Pal(c).HeaderText, 0, kSemibold);
  DrawTextAt(c, "\u21c5", r.x + r.w - 20, r.y + 2, 18, 18, 12, Pal(c).HeaderText, 1, kRegular);
  if (!frame.inHost) {
    r = DrawHeaderButton(c, ViewButton::Typing, shift);
    StrokeIcon(c, resources.icons.keyboard, r.x + 13, r.y + 4, 16, 16, Pal(c).HeaderText);
    r = DrawHeaderButton(c, ViewButton::Strip, shift);
    StrokeIcon(c, resources.icons.collapse, r.x + 9, r.y + 5, 14, 14, Pal(c).HeaderText);
    r = DrawHeaderButton(c, ViewButton::Pin, shift);
    StrokeIcon(c, resources.icons.pin, r.x + 9, r.y + 5, 14, 14, frame.pinned ? Pal(c).AccentColor : Pal(c).HeaderText);
  }
  r = DrawHeaderButton(c, ViewButton::Language, shift);
  StrokeIcon(c, resources.icons.languages, r.x + 7, r.y + 4, 14, 14, Pal(c).HeaderText);
  if (!frame.inHost) {
    r = DrawHeaderButton(c, ViewButton::Update, shift);
    StrokeIcon(c, resources.icons.refresh, r.x + 4, r.y + 4, 14, 14, Pal(c).HeaderText);
  }
}

}  // namespace

// Glyphs and icons are plain path data, so one build serves every target. The bitmaps are made for
// a particular target and are loaded again whenever the context's generation differs from the one
// they were loaded for.
void EnsureResources(ViewResources& resources, DrawContext& context) {
  if (!resources.built) {
    resources.glyphs = BuildGlyphs();
    resources.icons = BuildIcons();
    resources.built = true;
  }
  if (context.generation != resources.staffImageGeneration) {
    resources.staffImage.reset();
    resources.staffImage = LoadPngResource(context, kResourceStaff);
    // The generation is noted only after a successful load, so a failed one is tried again at the
    // next paint.
    if (resources.staffImage) resources.staffImageGeneration = context.generation;
  }
  if (context.generation != resources.logoImageGeneration) {
    resources.logoImage.reset();
    resources.logoImage = LoadPngResource(context, kResourceLogo);
    if (resources.logoImage) resources.logoImageGeneration = context.generation;
  }
}

namespace {

// Estimates the width from the text's length in bytes instead of measuring it, within fixed
// limits. At full size one letter gives 29, raised to 32; two give 40; three give 51, cut to 46.
float ChipWidth(const std::string& text, bool compact) {
  const float len = static_cast<float>(text.size());
  return compact ? std::max(std::min(6 * len + 8, 29.0f), 20.0f) : std::max(std::min(11 * len + 18, 46.0f), 32.0f);
}

}  // namespace

// Adds up the same chip widths and gaps that DrawNoteChips uses, so a change to either must be
// made in both. Three one-letter chips at full size take 3 * 32 + 2 * 7 = 110. All chips count,
// even those the drawing would leave out for lack of room.
float NoteChipsWidth(const ViewFrame& frame, bool compact) {
  float width = 0;
  for (const SpelledNote& n : frame.spelled) {
    if (width > 0) width += compact ? 3 : 7;
    width += ChipWidth(n.shown, compact);
  }
  return width;
}

void DrawNoteChips(const ViewFrame& frame, DrawContext& c, float ax, float ay, float aw, float ch, bool compact) {
  float x = ax;
  for (const SpelledNote& n : frame.spelled) {
    const std::string& text = n.shown;
    const float cw = ChipWidth(text, compact);
    const bool root = frame.chord && PitchClass(n.note) == frame.chord->rootPc;  // the chips show written notes
    FillRoundedRect(c, x, ay, cw, ch, compact ? 7 : 9, root ? Pal(c).AccentColor : Pal(c).PlainChipFill);
    const float inset = compact ? 2 : 4;
    DrawTextAt(c, text, x + inset, ay + 7, cw - 2 * inset, ch - 14, compact ? 9.5f : 12, root ? Pal(c).OnAccent : Pal(c).InkColor, 1,
             kSemibold);
    x = x + cw + (compact ? 3 : 7);
    if (x > ax + aw - (compact ? 20 : 28)) break;
  }
}

void DrawChordTonesLine(const ViewFrame& frame, DrawContext& c, float x, float y, float w, float h, bool compact) {
  DrawTextAt(c, frame.tonesLine, x, y, w, h, ChordTonesLineSize(compact), Pal(c).MutedColor, 0, kRegular);
}

// Tries the whole list, then one chord fewer each time, until the measured line fits. The list is
// newest first, so the oldest chords go first and an ellipsis stands for them. Returns an empty
// string if even the label with the ellipsis is too wide.
std::string RecentChordsLine(const ViewFrame& frame, DrawContext& c, float width, float size) {
  const std::string label = UiText(frame.language, Text::Recent) + ":  ";
  // The loop has no condition: `shown` is unsigned, and the return at 0 below comes before it
  // could wrap round.
  for (size_t shown = frame.recentChords.size();; --shown) {
    std::string line = label;
    for (size_t i = 0; i < shown; ++i) line += (i ? "  " : "") + frame.recentChords[i];
    if (shown < frame.recentChords.size()) line += shown ? "  \u2026" : "\u2026";
    if (MeasureTextWidth(c, line, size, kRegular) <= width) return line;
    if (shown == 0) return "";
  }
}

float AlternatesLineSize(bool compact) { return compact ? 9 : 13; }
float ChordTonesLineSize(bool compact) { return compact ? 10 : 14; }

void DrawAlternatesLine(const ViewFrame& frame, DrawContext& c, float x, float y, float w, float h, bool compact) {
  if (frame.alternatesLine.empty()) return;
  DrawTextAt(c, frame.alternatesLine, x, y, w, h, AlternatesLineSize(compact), Pal(c).AlternatesText, 0, kRegular);
}

namespace {

// The 88 keys: 52 white ones side by side; a black key over the boundary after the white
// key below it, narrower and two thirds as long.
constexpr float kBlackKeyLength = 0.67f;
// Black keys are 0.58 of a white key but at least 7 wide, so they stay visible and clickable on a
// narrow keyboard: white keys of 20 give 11.6, white keys of 10 give 7 rather than 5.8.
float BlackKeyWidth(float whiteWidth) { return std::max(0.58f * whiteWidth, 7.0f); }
// The white keys of the 88 below a note: a white key's index, and for a black key that
// of the white key after it.
int WhiteKeysBefore(int note) {
  // A running count built on the first call. Entry n counts the white keys from 21 to n - 1: 21
  // gives 0, 22 and 23 both give 1, 24 gives 2, 108 gives 51, and everything above gives 52.
  static const std::array<int, 129> below = [] {
    std::array<int, 129> table{};
    for (int n = 22; n <= 128; ++n) table[n] = table[n - 1] + (n - 1 >= 21 && n - 1 <= 108 && !IsBlackKey(n - 1) ? 1 : 0);
    return table;
  }();
  return below[static_cast<size_t>(std::clamp(note, 0, 128))];
}

}  // namespace

// Finds the key under a point, or -1 outside the box or its visible part. Left and top edges
// belong to the box, right and bottom edges do not. The key geometry repeats DrawKeyboard's and
// must change with it.
int KeyboardNoteAt(const KeyboardBox& box, float x, float y) {
  if (!(box.w > 0) || x < box.x || x >= box.x + box.w || y < box.y || y >= box.y + box.h || x < box.visibleX0 ||
      x >= box.visibleX1)
    return -1;
  const float kw = box.w / 52, bw = BlackKeyWidth(kw);
  // Black keys lie over the white ones, so they are tried first, and only as far down as they
  // reach. In a box 1040 wide, 25 from the left hits black key 22 here (14.2 to 25.8), but white
  // key 23 lower down.
  if (y < box.y + kBlackKeyLength * box.h) {
    for (int n = 22; n <= 108; ++n) {
      if (!IsBlackKey(n)) continue;
      const float left = box.x + static_cast<float>(WhiteKeysBefore(n)) * kw - bw / 2;
      if (x >= left && x < left + bw) return n;
    }
  }
  // The white key of that index.
  const int white = std::clamp(static_cast<int>((x - box.x) / kw), 0, 51);
  // Counts white keys upwards from 21 until the index is reached. The clamp to 0..51 guarantees a
  // return by note 108, so the loop needs no end of its own.
  int n = 21;
  for (int i = 0;; ++n) {
    if (IsBlackKey(n)) continue;
    if (i++ == white) return n;
  }
}

void DrawKeyboard(DrawContext& c, float x, float y, float w, float h, const std::set<int>& notes, int highlightPc,
                  int middleC, NoteNaming naming) {
  const float kw = w / 52;
  DrawLine(c, x, y, x + w, y, Pal(c).KeyboardTopRule, 1);
  // The white keys, then every separator over them (a key drawn after a separator would
  // cover half of it), then the labels and the black keys: runs of one colour, which a
  // backend can draw as one shape.
  for (int n = 21; n <= 108; ++n) {
    if (IsBlackKey(n)) continue;
    const bool sounds = notes.count(n) != 0;
    FillRect(c, x + static_cast<float>(WhiteKeysBefore(n)) * kw, y, kw, h,
             sounds ? (PitchClass(n) == highlightPc ? Pal(c).RootKey : Pal(c).PressedWhiteKey) : Pal(c).WhiteKey);
  }
  for (int k = 1; k <= 52; ++k) DrawLine(c, x + static_cast<float>(k) * kw, y, x + static_cast<float>(k) * kw, y + h, Pal(c).KeySeparator, 0.7f);
  for (int n = 21; n <= 108; ++n) {
    if (IsBlackKey(n) || PitchClass(n) != 0) continue;
    // Dark on a white key, as readable on one that sounds or is the root.
    const bool sounds = notes.count(n) != 0;
    const Color label = !sounds ? Pal(c).KeyLabel : PitchClass(n) == highlightPc ? Pal(c).WhiteColor : Pal(c).PressedKeyLabel;
    DrawTextAt(c, NamedNote(NoteName(n, false, false), naming) + std::to_string(OctaveNumber(n, middleC)),
               x + static_cast<float>(WhiteKeysBefore(n)) * kw, y + h - 17, kw, 12, 7, label, 1, kRegular);
  }
  const float bw = BlackKeyWidth(kw);
  for (int n = 21; n <= 108; ++n) {
    if (!IsBlackKey(n)) continue;
    const bool sounds = notes.count(n) != 0;
    FillRect(c, x + static_cast<float>(WhiteKeysBefore(n)) * kw - bw / 2, y, bw, kBlackKeyLength * h,
             sounds ? (PitchClass(n) == highlightPc ? Pal(c).RootKey : Pal(c).PressedBlackKey) : Pal(c).BlackKey);
  }
}

// A ring around the button the keyboard is on.
void DrawFocusRing(DrawContext& c, const ViewLayout& layout, ViewButton focused);

ViewLayout Render(const ViewFrame& frame, ViewResources& resources, DrawContext& c, float width, float height,
                  RenderLogSink log) {
  EnsureResources(resources, c);
  if (log == nullptr) log = [](std::string_view) {};
  std::string list;
  int listed = 0;
  for (int note : frame.notes) {
    if (listed++ == 14) break;
    list += ' ';
    list += std::to_string(note);
  }
  char line[64];
  std::snprintf(line, sizeof line, "  strip=%d notes=%zu", frame.strip ? 1 : 0, frame.notes.size());
  // The paint's three lines in one write. The last keeps its words, which support scripts
  // read: the chord this paint draws is analysed (once, when its frame was built).
  log("Render entry\r\n" + (line + list) + "\r\n  AnalyzeChord done");

  c.theme = frame.theme;
  if (frame.strip) {
    const ViewLayout layout = RenderStrip(frame, resources, c, width, height);
    DrawFocusRing(c, layout, frame.focused);
    return layout;
  }
  Clear(c, Pal(c).WindowBackground);
  DrawHeader(frame, resources, c, width);
  if (frame.HasChord()) {
    FillRoundedRect(c, 68, 110, 342, 248, 16, Pal(c).CardFill);
    StrokeRoundedRect(c, 68, 110, 342, 248, 16, Pal(c).CardBorder, 1);
    DrawNoteChips(frame, c, 92, 134, 294, 30, false);
    if (!frame.transposeMark.empty()) {
      // The card shows a transposing instrument's written notes: its mark in the corner.
      FillRoundedRect(c, 356, 114, 46, 20, 6, Pal(c).PlainChipFill);
      DrawTextAt(c, frame.transposeMark, 356, 116, 46, 16, 12, Pal(c).MutedColor, 1, kSemibold);
    }
    if (Pal(c).staffOnPaper) FillRoundedRect(c, 104, 174, 300, 178, 8, Pal(c).StaffPaper);
    DrawStaff(c, {120, 180, 268, 166}, frame.spelled, frame.key, resources.staffImage.get(), resources.glyphs);
    const float columnWidth = width - 522;
    DrawTextAt(c, frame.symbol, 466, 116, columnWidth, 58, 34, frame.dimmed ? Pal(c).MutedColor : Pal(c).InkColor, 0, kRegular);
    // The numeral in the key right of the symbol, where the symbol leaves room for it.
    if (!frame.numeral.empty()) {
      const float x = 466 + MeasureTextWidth(c, frame.symbol, 34, kRegular) + 14;
      const float w = MeasureTextWidth(c, frame.numeral, 18, kRegular) + 2;
      if (x + w <= 466 + columnWidth) DrawTextAt(c, frame.numeral, x, 138, w, 28, 18, Pal(c).MutedColor, 0, kRegular);
    }
    DrawTextAt(c, frame.nameLine, 466, 178, columnWidth, 22, 15, Pal(c).MutedColor, 0, kRegular);
    DrawChordTonesLine(frame, c, 466, 214, columnWidth, 28, false);
    DrawAlternatesLine(frame, c, 466, 266, columnWidth, 46, false);
  }
  if (!frame.HasChord() && frame.notes.empty() && !frame.hint.empty())
    DrawTextAt(c, frame.hint, 96, 150, width - 192, 120, 17, Pal(c).MutedColor, 1, kRegular);
  if (!frame.recentChords.empty()) {
    const float w = width - 522;
    const std::string recent = RecentChordsLine(frame, c, w, 12);
    if (!recent.empty()) DrawTextAt(c, recent, 466, 324, w, 20, 12, Pal(c).MutedColor, 0, kRegular);
  }
  FillEllipse(c, 64, height - 119, 9, 9, frame.sustain ? Pal(c).SustainOnColor : Pal(c).MutedColor);
  DrawTextAt(c, UiText(frame.language, Text::Sustain), 78, height - 124, 88, 18, 11, Pal(c).InkColor, 0, kRegular);
  DrawKeyboard(c, 0, height - 94, width, 92, frame.notes, frame.highlightPc, frame.middleC, frame.noteNaming);
  const ViewLayout layout{.inHost = frame.inHost,
                          .headerShift = HeaderShift(frame, width),
                          .keyboard = {0, height - 94, width, 92},
                          .chord = {68, 110, width - 68 - 56, 248}};
  DrawFocusRing(c, layout, frame.focused);
  return layout;
}

std::span<const ButtonRect> HeaderButtons() { return kHeaderButtons; }

// A button that is not in the table gives the first entry, so the reference is always valid, but a
// caller cannot tell that the button was missing.
const ButtonRect& HeaderButton(ViewButton button) {
  for (const ButtonRect& r : kHeaderButtons)
    if (r.button == button) return r;
  return kHeaderButtons[0];
}

// Works out the strip's four tool boxes from the layout alone. `k` shrinks them with the left
// part's width, between 0.86 and 1: at 270 it is 0.9, so the boxes are 25.2 wide and 29.7 apart
// from start to start. `top` centres a block 100 high and never goes negative: a height of 120
// gives 10.
std::array<ButtonRect, 4> StripToolButtons(const ViewLayout& layout) {
  const float k = std::min(std::max(layout.stripLeftWidth / 300, 0.86f), 1.0f);
  const float top = std::max((layout.stripHeight - 100) / 2, 0.0f);
  const ViewButton order[4] = {ViewButton::Language, ViewButton::Typing, ViewButton::Strip, ViewButton::Pin};
  std::array<ButtonRect, 4> buttons{};
  for (int i = 0; i < 4; ++i)
    buttons[static_cast<size_t>(i)] = {order[i], layout.stripToolbarX + 10 + 33 * k * static_cast<float>(i), top + 17,
                                       28 * k, 26};
  return buttons;
}

// Uses the same `k` and `top` as StripToolButtons so that the box lines up with the tools. It
// starts at 144 * k, past the last tool's end at 10 + 127 * k. The width is at least 142: a left
// part of 300 gives 146, one of 270 would give 130.4 and is raised.
ButtonRect StripKeyBox(const ViewLayout& layout) {
  const float k = std::min(std::max(layout.stripLeftWidth / 300, 0.86f), 1.0f);
  const float top = std::max((layout.stripHeight - 100) / 2, 0.0f);
  const float dw = std::max(layout.stripLeftWidth - 144 * k - 10, 142.0f);
  return {ViewButton::KeySelector, layout.stripToolbarX + 144 * k, top + 17, dw, 26};
}

void DrawInputMeter(DrawContext& c, const ButtonRect& box, int levelDb) {
  if (levelDb == kNoInputLevel) return;
  constexpr float kRange = 60;
  const float x = box.x + 6, width = box.w - 12, y = box.y + box.h - 4;
  const float share = std::clamp((static_cast<float>(levelDb) + kRange) / kRange, 0.0f, 1.0f);
  FillRect(c, x, y, width, 2, Pal(c).HeaderButtonBorder);
  FillRect(c, x, y, width * share, 2, levelDb > -6 ? Pal(c).AccentColor : Pal(c).SustainOnColor);
}

ButtonRect StripDeviceBox(const ViewLayout& layout) {
  ButtonRect box = StripKeyBox(layout);
  box.button = ViewButton::DeviceSelector;
  box.y += 44;
  return box;
}

std::vector<ButtonRect> LayoutButtons(const ViewLayout& layout) {
  const auto allowed = [&](ViewButton b) {
    return !layout.inHost || b == ViewButton::KeySelector || b == ViewButton::Language;
  };
  std::vector<ButtonRect> buttons;
  if (layout.strip) {
    if (layout.inHost) buttons.push_back(StripKeyBox(layout));
    for (const ButtonRect& r : StripToolButtons(layout))
      if (allowed(r.button)) buttons.push_back(r);
    return buttons;
  }
  for (const ButtonRect& r : kHeaderButtons)
    if (allowed(r.button)) buttons.push_back(Shifted(r, layout.headerShift));
  return buttons;
}

ViewButton HitButton(const ViewLayout& layout, float x, float y) {
  for (const ButtonRect& r : LayoutButtons(layout))
    if (Inside(r, x, y)) return r.button;
  return ViewButton::None;
}

void DrawFocusRing(DrawContext& c, const ViewLayout& layout, ViewButton focused) {
  if (focused == ViewButton::None) return;
  for (const ButtonRect& r : LayoutButtons(layout))
    if (r.button == focused) StrokeRoundedRect(c, r.x - 3, r.y - 3, r.w + 6, r.h + 6, 7, Pal(c).FocusRing, 2);
}

}  // namespace veltrano
