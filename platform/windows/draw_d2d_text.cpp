// Text on Direct2D: DirectWrite formats and layouts (the first installed family of a
// list; DirectWrite's own fallback is not relied on for the music signs), kept between
// paints, and texts drawn once per target as bitmaps.
#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

#include "platform/windows/draw_d2d.h"
#include "platform/windows/wide.h"

namespace platform {
namespace d2d {
namespace {

bool HasChinese(std::wstring_view text) {
  for (wchar_t c : text)
    if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF)) return true;
  return false;
}

using FormatKey = std::tuple<bool, float, int, int>;  // Chinese, size, weight, alignment
using LayoutKey = std::tuple<std::wstring, float, int, float, int>;  // text, size, weight, width, alignment

// Made after the factories, so released before them at exit.
// Drawn texts, kept per render target as bitmaps of the target's pixels: drawing a layout
// again costs its glyphs' outlines every time under some Direct2D implementations, a
// bitmap costs one copy. Keyed by everything that decides the pixels, with the text's
// offset within a device pixel (in 64ths).
using TextKey = std::tuple<std::wstring, float, int, float, int, std::uint32_t, int, int>;
using TextCache = RecentCache<TextKey, ID2D1Bitmap>;
std::map<const DrawTarget*, std::unique_ptr<TextCache>>& TextCaches() {
  static std::map<const DrawTarget*, std::unique_ptr<TextCache>> caches;
  return caches;
}

RecentCache<FormatKey, IDWriteTextFormat>& Formats() {
  static RecentCache<FormatKey, IDWriteTextFormat> formats(64);
  return formats;
}

RecentCache<LayoutKey, IDWriteTextLayout>& Layouts() {
  static RecentCache<LayoutKey, IDWriteTextLayout> layouts(512);
  return layouts;
}

IDWriteTextFormat* Format(bool chinese, float size, int weight, int alignment) {
  Factories& f = Get();
  const FormatKey key{chinese, size, weight, alignment};
  if (IDWriteTextFormat* kept = Formats().Find(key)) return kept;
  IDWriteTextFormat* format = nullptr;
  if (FAILED(f.write->CreateTextFormat((chinese ? f.chineseFamily : f.latinFamily).c_str(), nullptr,
                                       static_cast<DWRITE_FONT_WEIGHT>(std::clamp(weight, 100, 950)),
                                       DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, size, L"en-us", &format)))
    return nullptr;
  format->SetTextAlignment(alignment == 1   ? DWRITE_TEXT_ALIGNMENT_CENTER
                           : alignment == 2 ? DWRITE_TEXT_ALIGNMENT_TRAILING
                                            : DWRITE_TEXT_ALIGNMENT_LEADING);
  format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
  format->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
  Formats().Keep(key, format);
  return format;
}

// A layout of `text` `width` DIP wide, wrapping at words (and inside a word that does not
// fit), aligned 0 leading, 1 centre, 2 trailing. A layout is not changed once made, so a
// kept one serves every later call with the same text and box.
IDWriteTextLayout* MakeLayout(const std::wstring& text, float size, int weight, float width, int alignment) {
  Factories& f = Get();
  if (f.write == nullptr) return nullptr;
  const LayoutKey key{text, size, weight, width, alignment};
  if (IDWriteTextLayout* kept = Layouts().Find(key)) return kept;
  IDWriteTextFormat* format = Format(HasChinese(text), size, weight, alignment);
  if (format == nullptr) return nullptr;
  IDWriteTextLayout* layout = nullptr;
  f.write->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), format, width, 1.0e6f, &layout);
  Release(format);
  Layouts().Keep(key, layout);
  return layout;
}



}  // namespace

bool PlaceText(DrawTarget* target, std::string_view utf8, float x, float y, float w, float size, int weight,
               int alignment, TextPlace& place) {
  place.text = Wide(utf8);
  place.width = std::min(w, 1.0e6f);
  place.layout = MakeLayout(place.text, size, weight, place.width, alignment);
  if (place.layout == nullptr) return false;
  const float scale = place.scale = target->dpi / 96.0f;
  place.px = std::floor(x * scale);
  place.py = std::floor(y * scale);
  place.fx = static_cast<int>(std::lround((x * scale - place.px) * 64));
  place.fy = static_cast<int>(std::lround((y * scale - place.py) * 64));
  // Where the ink can lie, relative to the origin: the lines' box and the glyphs beyond it.
  DWRITE_TEXT_METRICS metrics{};
  DWRITE_OVERHANG_METRICS overhang{};
  place.layout->GetMetrics(&metrics);
  place.layout->GetOverhangMetrics(&overhang);
  const float left = std::min(metrics.left, -overhang.left), top = std::min(metrics.top, -overhang.top);
  const float right = std::max(metrics.left + metrics.widthIncludingTrailingWhitespace, place.width + overhang.right);
  const float bottom = std::max(metrics.top + metrics.height, 1.0e6f + overhang.bottom);
  const float ox = static_cast<float>(place.fx) / 64, oy = static_cast<float>(place.fy) / 64;  // the origin in its pixel
  place.bx = std::floor(ox + left * scale) - 1;
  place.by = std::floor(oy + top * scale) - 1;
  place.bw = std::ceil(ox + right * scale) + 1 - place.bx;
  place.bh = std::ceil(oy + bottom * scale) + 1 - place.by;
  return true;
}

void PaintText(DrawTarget* target, const PaintCall& call) {
  const float x = call.numbers[0], y = call.numbers[1], size = call.numbers[4];
  const Rgba color = call.color;
  TextPlace place;
  if (!PlaceText(target, call.text, x, y, call.numbers[2], size, call.weight, call.alignment, place)) return;
  Flush(target);
  const float scale = place.scale, px = place.px, py = place.py, bx = place.bx, by = place.by, bw = place.bw, bh = place.bh;
  const float ox = static_cast<float>(place.fx) / 64, oy = static_cast<float>(place.fy) / 64;
  const auto pack = [](float c) { return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255)); };
  const std::uint32_t argb = pack(color.a) << 24 | pack(color.r) << 16 | pack(color.g) << 8 | pack(color.b);
  const TextKey key{place.text, size, call.weight, place.width, call.alignment, argb, place.fx, place.fy};
  std::unique_ptr<TextCache>& cache = TextCaches()[target];
  if (!cache) cache = std::make_unique<TextCache>(384);
  ID2D1Bitmap* image = cache->Find(key);
  if (image == nullptr && bw >= 1 && bh >= 1 && bw <= 8192 && bh <= 8192) {
    ID2D1BitmapRenderTarget* made = nullptr;
    D2D1_PIXEL_FORMAT format{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
    if (SUCCEEDED(target->rt->CreateCompatibleRenderTarget(D2D1_SIZE_F{bw / scale, bh / scale},
                                                           D2D1_SIZE_U{static_cast<UINT32>(bw), static_cast<UINT32>(bh)},
                                                           format, D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE, &made))) {
      made->SetDpi(target->dpi, target->dpi);
      made->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
      ID2D1SolidColorBrush* brush = nullptr;
      made->CreateSolidColorBrush(ColorOf(color), &brush);
      made->BeginDraw();
      made->Clear(D2D1_COLOR_F{0, 0, 0, 0});
      if (brush != nullptr)
        made->DrawTextLayout({(ox - bx) / scale, (oy - by) / scale}, place.layout, brush, D2D1_DRAW_TEXT_OPTIONS_NONE);
      if (brush != nullptr && SUCCEEDED(made->EndDraw()) && SUCCEEDED(made->GetBitmap(&image))) cache->Keep(key, image);
      Release(brush);
      Release(made);
    }
  }
  if (image != nullptr) {
    target->rt->DrawBitmap(image, D2D1_RECT_F{(px + bx) / scale, (py + by) / scale, (px + bx + bw) / scale, (py + by + bh) / scale},
                           1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
  } else if (ID2D1SolidColorBrush* brush = Brush(target, color)) {
    // No bitmap could be made: the layout itself.
    target->rt->DrawTextLayout({x, y}, place.layout, brush, D2D1_DRAW_TEXT_OPTIONS_NONE);
    Release(brush);
  }
  Release(image);
  Release(place.layout);
}

void ForgetTexts(const DrawTarget* t) { TextCaches().erase(t); }

}  // namespace d2d

using namespace d2d;

float MeasureTextWidth(DrawTarget* target, std::string_view utf8, float size, int weight) {
  if (target == nullptr) return 0;
  while (!utf8.empty() && (utf8.back() == ' ' || utf8.back() == '\t' || utf8.back() == '\n' || utf8.back() == '\r'))
    utf8.remove_suffix(1);
  if (utf8.empty() || !(size > 0)) return 0;
  IDWriteTextLayout* layout = MakeLayout(Wide(utf8), size, weight, 10000, 0);
  if (layout == nullptr) return 0;
  DWRITE_TEXT_METRICS metrics{};
  const float width = SUCCEEDED(layout->GetMetrics(&metrics)) ? metrics.width : 0;
  Release(layout);
  return width;
}

}  // namespace platform
