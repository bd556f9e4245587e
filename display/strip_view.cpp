// Strip view layout and rendering.
#include "display/strip_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "display/palette.h"
#include "display/staff.h"
#include "display/ui_text.h"
#include "engine/note_names.h"

namespace veltrano {
namespace {

using palette::Pal;

void ToolBox(DrawContext& c, float x, float y, float w, float h) {
  FillRoundedRect(c, x, y, w, h, 5, Pal(c).StripToolFill);
  StrokeRoundedRect(c, x, y, w, h, 5, Pal(c).StripToolBorder, 0.5f);
}

}  // namespace

StripMetrics ComputeStripMetrics(float width) {
  StripMetrics m;
  if (width >= 2470) {
    m.offsetX = std::max((width - 950) / 2, 0.0f);
    return m;
  }
  const float e = std::min(std::max(0.3f * width, 400.0f), 500.0f);
  const float f = std::min(0.24f * width, 300.0f);
  const float g = std::min(std::max(width - f - e, 560.0f), 950.0f);
  m.chordWidth = e;
  m.keyboardScale = g / 950;
  m.chordScale = std::min(std::max(e / 560, 0.62f), 1.0f);
  m.offsetX = f + std::max((width - (g + f + e)) / 2, 0.0f);
  return m;
}

namespace {

// The tool panel `w` wide from `x`; where its buttons went.
ViewLayout DrawToolPanel(const ViewFrame& frame, const ViewResources& resources, DrawContext& c, float x, float w,
                         float height) {
  const ViewLayout layout{true, x, w, height, frame.inHost};
  const float k = std::min(std::max(w / 300, 0.86f), 1.0f);
  const float top = std::max((height - 100) / 2, 0.0f);
  const float gx = x + 10;
  const StrokeIconShape* icons[4] = {&resources.icons.languages, &resources.icons.keyboard, &resources.icons.expand,
                                     &resources.icons.pin};
  const Color colors[4] = {Pal(c).StripToolText, Pal(c).StripToolText, Pal(c).AccentColor, frame.pinned ? Pal(c).AccentColor : Pal(c).StripToolText};
  const std::array<ButtonRect, 4> buttons = StripToolButtons(layout);
  for (size_t i = 0; i < 4; ++i) {
    const ButtonRect& b = buttons[i];
    if (frame.inHost && b.button != ViewButton::Language) continue;
    ToolBox(c, b.x, b.y, b.w, b.h);
    const float size = 12 * k;
    StrokeIcon(c, *icons[i], b.x + (b.w - size) / 2, b.y + (b.h - size) / 2, size, size, colors[i]);
  }
  const ButtonRect key = StripKeyBox(layout);
  ToolBox(c, key.x, key.y, key.w, key.h);
  DrawTextAt(c, frame.keyButtonText, key.x + 8, key.y + 4, key.w - 24, 18, 11 * k, Pal(c).StripToolText, 0, 600);
  DrawTextAt(c, "\u25bc", key.x + key.w - 16, key.y + 4, 12, 18, 10 * k, Pal(c).StripToolText, 1, 400);
  if (resources.logoImage) DrawBitmap(c, resources.logoImage.get(), gx, top + 61, 26 * k, 26 * k, "logo");
  DrawTextAt(c, "Veltrano", gx + 26 * k + 6, top + 63, 94 * k, 21, 15 * k, Pal(c).WhiteColor, 0, 600);
  if (!frame.inHost) {
    const ButtonRect device = StripDeviceBox(layout);
    ToolBox(c, device.x, device.y, device.w, device.h);
    DrawTextAt(c, frame.deviceText, device.x + 8, device.y + 4, device.w - 24, 18, 11 * k, Pal(c).StripToolText, 0, 400);
    DrawTextAt(c, "\u25bc", device.x + device.w - 16, device.y + 4, 12, 18, 10 * k, Pal(c).StripToolText, 1, 400);
    DrawInputMeter(c, device, frame.inputLevelDb);
  }
  return layout;
}

// Below this width the layout above overlaps its own panels: the narrow layout takes over.
constexpr float kNarrowBelow = 1280;
// The tool panel's key and device boxes are at least 142 wide and start 144·k from its
// left edge: 276 holds them (k = 0.92).
constexpr float kToolPanelMin = 276;
// The narrow keyboard keeps the smallest scale above and shows at least two octaves,
// the part of the 88 keys around the sounding notes.
constexpr float kNarrowKeyboardScale = 560.0f / 950;
constexpr int kMinWhiteKeys = 14;
constexpr int kWhiteKeys = 52;
// Narrow pieces at their compact sizes: symbol box, staff card (with its gap), margins.
constexpr float kNarrowSymbolBox = 136;
constexpr float kNarrowStaffCard = 92;

// Where every piece of the strip goes.
struct StripLayout {
  float C = 0, F = 0, B = 1, I = 0, chordW = 0;
  bool compact = false;
  float keysX = 0, keysW = 0, clipX0 = 0;  // the 88 keys' box, and the left end of their clip
  float tx = 0, sbw = 0, fs = 21;          // symbol box and font size
  bool staff = true;
  float cx = 0, cw = 0;                    // staff card
  bool column = true, chips = true, tones = true, alternates = true;
  float colX = 0, colW = 0;                // text column
};

// The symbol's box and size as the compact rule gives them for a box `sbw` wide.
void FitSymbol(DrawContext& c, const std::string& symbol, bool compact, float sbw, StripLayout& l) {
  l.fs = compact ? 21 : 27;
  const float sw = MeasureTextWidth(c, symbol, l.fs, 400) + 20;
  if (!compact) {
    l.sbw = std::min(std::max(sw + 4, 210.0f), 300.0f);
  } else {
    l.sbw = sbw;
    if (sw > l.sbw - 8) l.fs = std::max((l.sbw - 8) * l.fs / sw, 12.5f);
  }
}

StripLayout WideLayout(const StripMetrics& m, DrawContext& c, float width, const std::string& symbol) {
  StripLayout l;
  l.B = m.keyboardScale > 0 ? m.keyboardScale : 1;
  const float Z = m.chordScale > 0 ? m.chordScale : 1;
  l.C = m.offsetX > 0 ? m.offsetX : std::max((width - 950 * l.B) / 2, 0.0f);
  l.F = l.C + 950 * l.B;
  const float H = m.chordWidth > 0 ? m.chordWidth : 760;
  l.chordW = std::max(std::min(H, width - l.F), 0.0f);
  l.I = width < 2470 ? std::min(0.24f * width, 300.0f) : m.leftWidthWide;
  l.compact = Z < 0.99f;
  l.keysX = l.C + 30 * l.B;
  l.keysW = 920 * l.B;
  l.clipX0 = l.C;
  l.tx = l.compact ? l.F + 8 : l.F + 16;
  FitSymbol(c, symbol, l.compact, std::max(std::min(0.34f * l.chordW, 150.0f), 112.0f), l);
  l.cw = l.compact ? std::max(std::min(0.23f * l.chordW, 102.0f), 78.0f) : 150;
  l.cx = l.tx + l.sbw + (l.compact ? 5 : 8);
  l.colX = l.cx + l.cw + (l.compact ? 6 : 10);
  l.colW = l.compact ? std::max(l.F + l.chordW - l.colX - 6, 100.0f) : std::max(l.F + l.chordW - l.colX - 10, 220.0f);
  return l;
}

int WhiteKeyIndex(int note) {
  int index = 0;
  for (int n = 21; n < std::min(std::max(note, 21), 109); ++n) index += !IsBlackKey(n);
  return index;
}

// Narrow windows: the tool panel keeps the room its boxes need, the symbol is always whole,
// and of the staff card, the chord-tones line, the alternates line and the note chips
// (least important first) only what fits beside a keyboard of two octaves is drawn; the
// keyboard takes the rest.
StripLayout NarrowLayout(const ViewFrame& frame, DrawContext& c, float width, const std::string& symbol) {
  const bool hasChord = frame.HasChord();
  StripLayout l;
  l.compact = true;
  l.I = std::max(std::min(0.24f * width, 300.0f), kToolPanelMin);
  l.C = l.I;
  FitSymbol(c, symbol, true, kNarrowSymbolBox, l);
  l.sbw = std::max(l.sbw, std::ceil(MeasureTextWidth(c, symbol, l.fs, 400)) + 8);

  float chipsW = 0, tonesW = 0, altW = 0;
  // The narrow band is always compact: these are the strings and sizes it draws.
  if (hasChord) {
    chipsW = NoteChipsWidth(frame, true);
    tonesW = std::ceil(MeasureTextWidth(c, frame.tonesLine, ChordTonesLineSize(true), 400)) + 2;
    if (!frame.alternatesLine.empty())
      altW = std::ceil(MeasureTextWidth(c, frame.alternatesLine, AlternatesLineSize(true), 400)) + 2;
  }
  const float kw = 920 * kNarrowKeyboardScale / kWhiteKeys;
  const float keyboardMin = 30 * kNarrowKeyboardScale + kMinWhiteKeys * kw;
  float keyboard = 0;
  for (int level = 0; level <= 4; ++level) {
    l.staff = level == 0;
    l.tones = hasChord && level <= 1 && tonesW > 0;
    l.alternates = hasChord && level <= 2 && altW > 0;
    l.chips = hasChord && level <= 3;
    l.colW = std::max({l.chips ? chipsW : 0.0f, l.tones ? tonesW : 0.0f, l.alternates ? altW : 0.0f});
    l.column = l.colW > 0;
    const float parts = (l.staff ? 5 + kNarrowStaffCard : 0) + (l.column ? 6 + l.colW : 0);
    keyboard = width - l.I - 8 - l.sbw - parts - 6;
    if (keyboard >= keyboardMin) break;
  }
  keyboard = std::max(keyboard, 0.0f);
  l.F = l.C + keyboard;
  l.chordW = std::max(width - l.F, 0.0f);
  if (keyboard >= 950 * kNarrowKeyboardScale) {  // all 88 keys fit
    l.B = std::min(keyboard / 950, 1.0f);
    l.keysX = l.C + 30 * l.B;
    l.clipX0 = l.C;
  } else {
    l.B = kNarrowKeyboardScale;
    const int visible = std::max(static_cast<int>((keyboard - 30 * l.B) / kw), 1);
    int first = WhiteKeyIndex(60) - visible / 2;
    if (!frame.notes.empty()) {
      const int lo = WhiteKeyIndex(*frame.notes.begin()), hi = WhiteKeyIndex(*frame.notes.rbegin());
      first = hi - lo + 1 <= visible ? (lo + hi + 1) / 2 - visible / 2 : lo;
    }
    first = std::min(std::max(first, 0), std::max(kWhiteKeys - visible, 0));
    l.keysX = l.C + 30 * l.B - static_cast<float>(first) * kw;
    l.clipX0 = l.C + 30 * l.B;
  }
  l.keysW = 920 * l.B;
  l.tx = l.F + 8;
  l.cw = kNarrowStaffCard;
  l.cx = l.tx + l.sbw + 5;
  l.colX = (l.staff ? l.cx + l.cw : l.tx + l.sbw) + 6;
  return l;
}

}  // namespace

ViewLayout RenderStrip(const ViewFrame& frame, ViewResources& resources, DrawContext& c, float width, float height) {
  Clear(c, Pal(c).StripBackground);
  const bool hasChord = frame.HasChord();
  const std::string symbol = hasChord ? frame.symbol : "\u2014";
  const StripMetrics metrics = ComputeStripMetrics(width);
  const StripLayout l = width < kNarrowBelow ? NarrowLayout(frame, c, width, symbol) : WideLayout(metrics, c, width, symbol);
  const float B = l.B, C = l.C, F = l.F;
  ViewLayout layout = DrawToolPanel(frame, resources, c, C - l.I, l.I, height);
  DrawLine(c, F, 0, F, height, Pal(c).StripSeparator, 1);

  const float K = std::max((height - 92 * B) / 2, 0.0f);
  PushClip(c, l.clipX0, 0, F, height);
  DrawKeyboard(c, l.keysX, K, l.keysW, 92 * B, frame.notes, frame.highlightPc, frame.middleC, frame.noteNaming);
  layout.keyboard = {l.keysX, K, l.keysW, 92 * B, l.clipX0, F};
  layout.chord = {l.tx, 0, l.sbw, 69};
  PopClip(c);
  const float M = std::max(8 * B, 5.0f);
  FillEllipse(c, (30 * B - M) / 2 + C, K, M, M, frame.sustain ? Pal(c).SustainOnColor : Pal(c).StripMuted);
  for (int i = 0; i < 3; ++i)
    DrawTextAt(c, i == 1 ? "U" : "S", C, K + 16 * B + 16 * B * static_cast<float>(i), 30 * B, std::max(13 * B, 10.0f),
             std::max(10 * B, 9.0f), Pal(c).StripMuted, 1, 600);

  DrawTextAt(c, symbol, l.tx, 6, l.sbw, 35, l.fs, frame.dimmed ? Pal(c).StripMuted : Pal(c).StripSymbol, 1, 400);
  if (!frame.transposeMark.empty())  // the names are a transposing instrument's
    DrawTextAt(c, frame.transposeMark, l.tx, 3, 34, 14, l.compact ? 9.0f : 11.0f, Pal(c).StripMuted, 0, 600);
  if (hasChord) {
    std::string line = frame.nameLine;
    if (!frame.numeral.empty()) line += "  " + frame.numeral;
    DrawTextAt(c, line, l.tx, 39, l.sbw, 30, l.compact ? 9.5f : 11, Pal(c).StripMuted, 1, 400);
  }

  if (l.staff) {
    const float radius = height > 108 ? 8 : 0;
    FillRoundedRect(c, l.cx, 0, l.cw, height, radius, Pal(c).StripCardFill);
    StrokeRoundedRect(c, l.cx, 0, l.cw, height, radius, Pal(c).StripCardBorder, 1);
    // The staff with its key signature stands in the card with no chord too (no empty box).
    DrawStaff(c, {l.cx + 8, 4, l.cw - 16, height - 8}, hasChord ? std::span<const SpelledNote>(frame.spelled) : std::span<const SpelledNote>(),
              frame.key, resources.staffImage.get(), resources.glyphs);
  }
  if (hasChord && l.column) {
    if (l.chips) DrawNoteChips(frame, c, l.colX, 10, l.colW, 27, l.compact);
    if (l.tones) DrawChordTonesLine(frame, c, l.colX, 47, l.colW, 30, l.compact);
    if (l.alternates) DrawAlternatesLine(frame, c, l.colX, std::max(height - 20, 78.0f), l.colW, 16, l.compact);
  }
  return layout;
}

}  // namespace veltrano
