// Strip view layout and rendering.
#include "display/strip_view.h"

#include <algorithm>

#include "display/palette.h"
#include "display/staff.h"
#include "display/ui_text.h"
#include "engine/chord_display.h"

namespace veltrano {
namespace {

using namespace palette;

void ToolBox(DrawContext& c, float x, float y, float w, float h) {
  FillRoundedRect(c, x, y, w, h, 5, StripToolFill);
  StrokeRoundedRect(c, x, y, w, h, 5, StripToolBorder, 0.5f);
}

}  // namespace

void ComputeStripLayout(MainView& view, float width) {
  if (width >= 2470) {
    view.stripChordWidth = 760;
    view.stripKeyboardScale = 1;
    view.stripChordScale = 1;
    view.stripOffsetX = std::max((width - 950) / 2, 0.0f);
    return;
  }
  const float e = std::min(std::max(0.3f * width, 400.0f), 500.0f);
  const float f = std::min(0.24f * width, 300.0f);
  const float g = std::min(std::max(width - f - e, 560.0f), 950.0f);
  view.stripChordWidth = e;
  view.stripKeyboardScale = g / 950;
  view.stripChordScale = std::min(std::max(e / 560, 0.62f), 1.0f);
  view.stripOffsetX = f + std::max((width - (g + f + e)) / 2, 0.0f);
}

void DrawToolPanel(MainView& view, DrawContext& c, float x, float w, float height) {
  const float k = std::min(std::max(w / 300, 0.86f), 1.0f);
  const float top = std::max((height - 100) / 2, 0.0f);
  const float gx = x + 10;
  const float ox = x + 144 * k;
  const float dw = std::max(w - 144 * k - 10, 142.0f);
  const StrokeIconShape* icons[4] = {&view.icons.languages, &view.icons.keyboard, &view.icons.expand, &view.icons.pin};
  const Color colors[4] = {StripToolText, StripToolText, AccentColor, view.pinned ? AccentColor : StripToolText};
  for (int i = 0; i < 4; ++i) {
    const float bx = gx + 33 * k * static_cast<float>(i);
    const float bwidth = 28 * k;
    ToolBox(c, bx, top + 17, bwidth, 26);
    const float size = 12 * k;
    StrokeIcon(c, *icons[i], bx + (bwidth - size) / 2, top + 17 + (26 - size) / 2, size, size, colors[i]);
  }
  ToolBox(c, ox, top + 17, dw, 26);
  DrawText(c, KeyButtonLabel(view.keyId, view.language), ox + 8, top + 21, dw - 24, 18, 11 * k, StripToolText, 0, 600);
  DrawText(c, "\u25bc", ox + dw - 16, top + 21, 12, 18, 10 * k, StripToolText, 1, 400);
  if (view.logoImage) DrawBitmap(c, view.logoImage.get(), gx, top + 61, 26 * k, 26 * k, "logo");
  DrawText(c, "Veltrano", gx + 26 * k + 6, top + 63, 94 * k, 21, 15 * k, WhiteColor, 0, 600);
  ToolBox(c, ox, top + 61, dw, 26);
  DrawText(c, UiText(view.language, view.deviceLabel), ox + 8, top + 65, dw - 24, 18, 11 * k, StripToolText, 0, 400);
  DrawText(c, "\u25bc", ox + dw - 16, top + 65, 12, 18, 10 * k, StripToolText, 1, 400);
}

void RenderStrip(MainView& view, DrawContext& c, float width, float height, const std::optional<ChordResult>& result) {
  Clear(c, StripBackground);
  const float B = view.stripKeyboardScale > 0 ? view.stripKeyboardScale : 1;
  const float Z = view.stripChordScale > 0 ? view.stripChordScale : 1;
  const float C = view.stripOffsetX > 0 ? view.stripOffsetX : std::max((width - 950 * B) / 2, 0.0f);
  const float F = C + 950 * B;
  const float H = view.stripChordWidth > 0 ? view.stripChordWidth : 760;
  const float chordW = std::max(std::min(H, width - F), 0.0f);
  const float I = width < 2470 ? std::min(0.24f * width, 300.0f) : view.stripLeftWidthWide;
  const bool compact = Z < 0.99f;
  const bool hasChord = result && !view.notes.empty();
  view.stripLeftWidth = I;
  view.stripToolbarX = C - I;

  DrawToolPanel(view, c, C - I, I, height);
  DrawLine(c, F, 0, F, height, StripSeparator, 1);

  const float K = std::max((height - 92 * B) / 2, 0.0f);
  PushClip(c, C, 0, F, height);
  DrawKeyboard(c, C + 30 * B, K, 920 * B, 92 * B, view.notes, hasChord ? result->rootPc : -1);
  PopClip(c);
  const float M = std::max(8 * B, 5.0f);
  FillEllipse(c, (30 * B - M) / 2 + C, K, M, M, view.sustain ? SustainOnColor : StripMuted);
  for (int i = 0; i < 3; ++i)
    DrawText(c, i == 1 ? "U" : "S", C, K + 16 * B + 16 * B * static_cast<float>(i), 30 * B, std::max(13 * B, 10.0f),
             std::max(9 * B, 7.0f), StripMuted, 1, 600);

  const float tx = compact ? F + 8 : F + 16;
  const std::string symbol = hasChord ? DisplaySymbol(*result, view.keyId) : "\u2014";
  float fs = compact ? 21 : 27;
  const float sw = MeasureTextWidth(c, symbol, fs, 400) + 20;
  float sbw;
  if (!compact) {
    sbw = std::min(std::max(sw + 4, 210.0f), 300.0f);
  } else {
    sbw = std::max(std::min(0.34f * chordW, 150.0f), 112.0f);
    if (sw > sbw - 8) fs = std::max((sbw - 8) * fs / sw, 12.5f);
  }
  DrawText(c, symbol, tx, 6, sbw, 35, fs, StripSymbol, 1, 400);
  if (hasChord)
    DrawText(c, UiText(view.language, result->name) + "  " + UiText(view.language, result->inversion), tx, 39, sbw, 30,
             compact ? 7.5f : 9, StripMuted, 1, 400);

  const float cw = compact ? std::max(std::min(0.23f * chordW, 102.0f), 78.0f) : 150;
  const float gap = compact ? 5 : 8;
  const float cx = tx + sbw + gap;
  const float radius = height > 108 ? 8 : 0;
  FillRoundedRect(c, cx, 0, cw, height, radius, StripCardFill);
  StrokeRoundedRect(c, cx, 0, cw, height, radius, StripCardBorder, 1);
  if (hasChord) DrawStaff(c, cx + 8, 4, cw - 16, height - 8, view.notes, view.keyId, view.staffImage.get(), view.glyphs, result);

  const float colX = cx + cw + (compact ? 6 : 10);
  const float colW = compact ? std::max(F + chordW - colX - 6, 100.0f) : std::max(F + chordW - colX - 10, 220.0f);
  if (hasChord) {
    DrawNoteChips(view, c, colX, 10, colW, 27, *result);
    DrawChordTonesLine(view, c, colX, 47, colW, 30, *result);
    DrawAlternatesLine(view, c, colX, std::max(height - 20, 78.0f), colW, 16, *result);
  }
}

}  // namespace veltrano
