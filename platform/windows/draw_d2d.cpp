// The drawing backend on Direct2D (a render target on a WIC bitmap): targets, frames, the
// shapes and the paint lists; its text (DirectWrite) is in draw_d2d_text.cpp, its PNG files
// (WIC) in draw_d2d_png.cpp. A frame's calls are listed as they come and drawn
// when it ends, only where they differ from the last frame's (a Direct2D implementation
// that rasterizes in software pays for every pixel it draws). A failed call draws nothing.
// Text takes the first installed family of a list (DirectWrite's own fallback is not
// relied on for the music signs).
#include "platform/windows/draw_d2d.h"

#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/paint_list.h"
#include "platform/windows/wide.h"
#include "platform/windows/win_backend.h"

namespace platform {

using namespace d2d;



namespace d2d {



constexpr const wchar_t* kLatinFamilies[] = {L"Segoe UI", L"DejaVu Sans", L"Liberation Sans", L"Noto Sans",
                                             L"Arial", L"Tahoma"};
constexpr const wchar_t* kChineseFamilies[] = {L"Microsoft YaHei", L"Noto Sans CJK SC", L"Noto Sans SC",
                                               L"SimSun", L"Microsoft JhengHei"};

std::wstring FirstInstalled(IDWriteFactory* write, const wchar_t* const* families, size_t count) {
  IDWriteFontCollection* collection = nullptr;
  std::wstring found = families[0];
  if (SUCCEEDED(write->GetSystemFontCollection(&collection, FALSE)) && collection != nullptr) {
    for (size_t i = 0; i < count; ++i) {
      UINT32 index = 0;
      BOOL exists = FALSE;
      if (SUCCEEDED(collection->FindFamilyName(families[i], &index, &exists)) && exists) {
        found = families[i];
        break;
      }
    }
  }
  Release(collection);
  return found;
}


// At exit the factories go before the system's libraries do: Wine's Direct2D (drawing
// through OpenGL) otherwise tears its threads down under a live device.
void ReleaseFactories() {
  Factories& f = Get();
  Release(f.wic);
  Release(f.write);
  Release(f.d2d);
  CoUninitialize();
}

Factories& Get() {
  static Factories f = [] {
    Factories made;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), nullptr,
                      reinterpret_cast<void**>(&made.d2d));
    DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                        reinterpret_cast<IUnknown**>(&made.write));
    CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWICImagingFactory),
                     reinterpret_cast<void**>(&made.wic));
    if (made.write != nullptr) {
      made.latinFamily = FirstInstalled(made.write, kLatinFamilies, std::size(kLatinFamilies));
      made.chineseFamily = FirstInstalled(made.write, kChineseFamilies, std::size(kChineseFamilies));
    }
    return made;
  }();
  // Registered once `f` is whole, so it runs before `f` is destroyed.
  static const bool releasedAtExit = std::atexit(ReleaseFactories) == 0;
  (void)releasedAtExit;
  return f;
}

// True while the listed calls are drawn; a frame's calls only list.
bool Ready(DrawTarget* t) { return t != nullptr && t->rt != nullptr && t->drawing; }
bool Listing(DrawTarget* t) { return t != nullptr && t->rt != nullptr && t->inFrame; }

D2D1_COLOR_F ColorOf(Rgba c) { return {c.r, c.g, c.b, c.a}; }

// The target's brush in `color`, with a reference for the caller to release.
ID2D1SolidColorBrush* Brush(DrawTarget* t, Rgba color) {
  if (t->brush == nullptr) {
    t->rt->CreateSolidColorBrush(ColorOf(color), &t->brush);
    if (t->brush == nullptr) return nullptr;
  } else {
    t->brush->SetColor(ColorOf(color));
  }
  t->brush->AddRef();
  return t->brush;
}




using PathKey = std::tuple<std::vector<PathOp>, std::vector<float>, bool, bool, float, std::uint32_t,
                           std::array<float, 4>, int, int>;
using PathCache = RecentCache<PathKey, ID2D1Bitmap>;
std::map<const DrawTarget*, std::unique_ptr<PathCache>>& PathCaches() {
  static std::map<const DrawTarget*, std::unique_ptr<PathCache>> caches;
  return caches;
}

using ImageCache = RecentCache<std::uint64_t, ID2D1Bitmap>;
std::map<const DrawTarget*, std::unique_ptr<ImageCache>>& ImageCaches() {
  static std::map<const DrawTarget*, std::unique_ptr<ImageCache>> caches;
  return caches;
}

// Forgets what was made on the target's render target: drawn texts, paths and pictures.
void ForgetMade(const DrawTarget* t) {
  ForgetTexts(t);
  PathCaches().erase(t);
  ImageCaches().erase(t);
}





ID2D1PathGeometry* MakeGeometry(const PathData& path) {
  ID2D1PathGeometry* geometry = nullptr;
  if (FAILED(Get().d2d->CreatePathGeometry(&geometry))) return nullptr;
  ID2D1GeometrySink* sink = nullptr;
  if (FAILED(geometry->Open(&sink))) {
    Release(geometry);
    return nullptr;
  }
  sink->SetFillMode(path.winding ? D2D1_FILL_MODE_WINDING : D2D1_FILL_MODE_ALTERNATE);
  const std::vector<float>& v = path.values;
  size_t at = 0;
  bool open = false;
  D2D1_POINT_2F current{0, 0};
  for (PathOp op : path.ops) {
    switch (op) {
      case PathOp::Move:
        if (at + 2 > v.size()) break;
        if (open) sink->EndFigure(D2D1_FIGURE_END_OPEN);
        current = {v[at], v[at + 1]};
        sink->BeginFigure(current, D2D1_FIGURE_BEGIN_FILLED);
        open = true;
        at += 2;
        break;
      case PathOp::Line:
        if (at + 2 > v.size()) break;
        if (!open) {
          sink->BeginFigure(current, D2D1_FIGURE_BEGIN_FILLED);
          open = true;
        }
        current = {v[at], v[at + 1]};
        sink->AddLine(current);
        at += 2;
        break;
      case PathOp::Cubic:
        if (at + 6 > v.size()) break;
        if (!open) {
          sink->BeginFigure(current, D2D1_FIGURE_BEGIN_FILLED);
          open = true;
        }
        sink->AddBezier({{v[at], v[at + 1]}, {v[at + 2], v[at + 3]}, {v[at + 4], v[at + 5]}});
        current = {v[at + 4], v[at + 5]};
        at += 6;
        break;
      case PathOp::Close:
        if (open) sink->EndFigure(D2D1_FIGURE_END_CLOSED);
        open = false;
        break;
    }
  }
  if (open) sink->EndFigure(D2D1_FIGURE_END_OPEN);
  const bool closed = SUCCEEDED(sink->Close());
  Release(sink);
  if (!closed) Release(geometry);
  return geometry;
}

// Geometries are the factory's, the same on every target: kept by their path (glyphs and
// icons are the same few paths paint after paint).
using GeometryKey = std::tuple<bool, std::vector<PathOp>, std::vector<float>>;

ID2D1PathGeometry* Geometry(const PathData& path) {
  static RecentCache<GeometryKey, ID2D1PathGeometry> geometries(256);
  GeometryKey key{path.winding, path.ops, path.values};
  if (ID2D1PathGeometry* kept = geometries.Find(key)) return kept;
  ID2D1PathGeometry* geometry = MakeGeometry(path);
  geometries.Keep(key, geometry);
  return geometry;
}

// Round caps and joins: one stroke style for every stroked path (a factory resource).
ID2D1StrokeStyle* RoundStroke() {
  static ID2D1StrokeStyle* const style = [] {
    D2D1_STROKE_STYLE_PROPERTIES props{};
    props.startCap = props.endCap = props.dashCap = D2D1_CAP_STYLE_ROUND;
    props.lineJoin = D2D1_LINE_JOIN_ROUND;
    props.miterLimit = 10;
    props.dashStyle = D2D1_DASH_STYLE_SOLID;
    ID2D1StrokeStyle* made = nullptr;
    Get().d2d->CreateStrokeStyle(&props, nullptr, 0, &made);
    return made;
  }();
  if (style != nullptr) style->AddRef();
  return style;
}

// The transform as Direct2D's matrix; false for a degenerate one (nothing is drawn).
bool MatrixOf(const Transform& m, D2D1_MATRIX_3X2_F& out) {
  if (std::fabs(m.xx * m.yy - m.xy * m.yx) < 1e-12f) return false;
  out = D2D1_MATRIX_3X2_F{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
  return true;
}

D2D1_MATRIX_3X2_F Identity() { return D2D1_MATRIX_3X2_F{1, 0, 0, 1, 0, 0}; }

IWICBitmap* NewBitmap(int width, int height) {
  IWICBitmap* bitmap = nullptr;
  Factories& f = Get();
  if (f.wic == nullptr) return nullptr;
  if (FAILED(f.wic->CreateBitmap(static_cast<UINT>(width), static_cast<UINT>(height), GUID_WICPixelFormat32bppPBGRA,
                                 WICBitmapCacheOnLoad, &bitmap)))
    return nullptr;
  return bitmap;
}

bool Bind(DrawTarget* t, int width, int height) {
  Factories& f = Get();
  if (f.d2d == nullptr) return false;
  IWICBitmap* bitmap = NewBitmap(width, height);
  if (bitmap == nullptr) return false;
  D2D1_RENDER_TARGET_PROPERTIES props{};
  props.type = D2D1_RENDER_TARGET_TYPE_DEFAULT;
  props.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
  props.dpiX = props.dpiY = t->dpi;
  ID2D1RenderTarget* rt = nullptr;
  if (FAILED(f.d2d->CreateWicBitmapRenderTarget(bitmap, &props, &rt))) {
    Release(bitmap);
    return false;
  }
  rt->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
  // Transparent black, as a fresh image should be.
  rt->BeginDraw();
  rt->Clear(D2D1_COLOR_F{0, 0, 0, 0});
  rt->EndDraw();
  ForgetMade(t);  // the texts, the paths, the pictures and the brush belong to the render target they were made on
  t->shown.clear();
  t->hasShown = false;  // the new bitmap holds no frame
  Release(t->brush);
  Release(t->rt);
  Release(t->bitmap);
  t->bitmap = bitmap;
  t->rt = rt;
  t->width = width;
  t->height = height;
  return true;
}

std::uint32_t PixelAt(IWICBitmap* bitmap, int width, int height, int x, int y) {
  if (bitmap == nullptr || x < 0 || y < 0 || x >= width || y >= height) return 0;
  WICRect rect{x, y, 1, 1};
  IWICBitmapLock* lock = nullptr;
  if (FAILED(bitmap->Lock(&rect, WICBitmapLockRead, &lock))) return 0;
  UINT size = 0;
  BYTE* data = nullptr;
  std::uint32_t pixel = 0;
  if (SUCCEEDED(lock->GetDataPointer(&size, &data)) && data != nullptr && size >= 4) std::memcpy(&pixel, data, 4);
  Release(lock);
  return pixel;  // BGRA bytes read little-endian: 0xAARRGGBB
}

}  // namespace d2d

DrawTarget* CreateImageTarget(int width, int height, float dpi) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  auto* target = new DrawTarget;
  target->dpi = dpi > 0 ? dpi : 96;
  if (!Bind(target, width, height)) {
    delete target;
    return nullptr;
  }
  return target;
}

void DestroyTarget(DrawTarget* target) {
  if (target == nullptr) return;
  if (target->inFrame) EndTargetFrame(target);
  ForgetMade(target);
  Release(target->brush);
  Release(target->rt);
  Release(target->bitmap);
  delete target;
}

bool ResizeImageTarget(DrawTarget* target, int width, int height) {
  if (target == nullptr || width <= 0 || height <= 0 || width > 32767 || height > 32767) return false;
  if (target->inFrame) EndTargetFrame(target);
  return Bind(target, width, height);
}

void SetTargetDpi(DrawTarget* target, float dpi) {
  if (target == nullptr || dpi <= 0) return;
  if (dpi != target->dpi) target->hasShown = false;  // the same calls land on other pixels
  target->dpi = dpi;
  if (target->rt != nullptr) target->rt->SetDpi(dpi, dpi);
}

bool BeginTargetFrame(DrawTarget* target) {
  if (target == nullptr || target->rt == nullptr) return false;
  if (target->inFrame) EndTargetFrame(target);
  target->inFrame = true;
  target->calls.clear();
  target->clips.clear();
  return true;
}

namespace d2d {
void Flush(DrawTarget* t);
void ReleaseImages(DrawTarget* t) {
  for (ID2D1Bitmap*& image : t->images) Release(image);
  t->images.clear();
}
void Replay(DrawTarget* t, const PaintCall& call);
void PushDeviceClip(DrawTarget* t, float x0, float y0, float x1, float y1);
void PopDeviceClip(DrawTarget* t);
}  // namespace d2d

bool EndTargetFrame(DrawTarget* target) {
  if (target == nullptr || target->rt == nullptr || !target->inFrame) return false;
  target->inFrame = false;
  const std::vector<PixelBox> boxes =
      ChangedBoxes(target->hasShown ? &target->shown : nullptr, target->calls, target->width, target->height);
  if (boxes.empty()) {  // the bitmap shows this frame already
    ReleaseImages(target);
    return true;
  }
  target->rt->BeginDraw();
  target->rt->SetTransform(Identity());
  target->drawing = true;
  target->clipDepth = 0;
  const float scale = target->dpi / 96.0f;
  for (const PixelBox& box : boxes) {
    // Each box drawn again from the frame's clear on: every call that reaches it, in order,
    // under the clip it was made with.
    const auto dip = [&](int v) { return static_cast<float>(v) / scale; };
    PushDeviceClip(target, dip(box.left), dip(box.top), dip(box.right), dip(box.bottom));
    const float* pushed = nullptr;  // the clip pushed for the calls, if any
    for (const PaintCall& call : target->calls) {
      if (Intersection(call.bounds, box).Empty()) continue;
      const bool same = call.clipped ? pushed != nullptr && std::memcmp(pushed, call.clipRect, sizeof call.clipRect) == 0
                                     : pushed == nullptr;
      if (!same) {
        if (pushed != nullptr) PopDeviceClip(target);
        pushed = nullptr;
        if (call.clipped) {
          PushDeviceClip(target, call.clipRect[0], call.clipRect[1], call.clipRect[2], call.clipRect[3]);
          pushed = call.clipRect;
        }
      }
      Replay(target, call);
    }
    while (target->clipDepth > 0) PopDeviceClip(target);
  }
  Flush(target);
  target->drawing = false;
  const bool drawn = SUCCEEDED(target->rt->EndDraw());
  target->shown.swap(target->calls);
  target->calls.clear();
  ReleaseImages(target);
  target->hasShown = drawn;  // a failed frame is drawn whole next time
  return drawn;
}


bool WithTargetPixels(DrawTarget* target, void (*use)(int width, int height, unsigned stride, const void* pixels, void* user),
                      void* user) {
  if (target == nullptr || target->bitmap == nullptr || target->inFrame) return false;
  WICRect rect{0, 0, target->width, target->height};
  IWICBitmapLock* lock = nullptr;
  if (FAILED(target->bitmap->Lock(&rect, WICBitmapLockRead, &lock))) return false;
  UINT stride = 0, size = 0;
  BYTE* data = nullptr;
  const bool ok = SUCCEEDED(lock->GetStride(&stride)) && SUCCEEDED(lock->GetDataPointer(&size, &data)) && data != nullptr;
  if (ok) use(target->width, target->height, stride, data, user);
  Release(lock);
  return ok;
}

std::uint32_t TargetPixel(DrawTarget* target, int x, int y) {
  if (target == nullptr || target->inFrame) return 0;
  return PixelAt(target->bitmap, target->width, target->height, x, y);
}

// [Batches]
namespace d2d {

// Fills the batch's run as one geometry and empties it.
void Flush(DrawTarget* t) {
  DrawTarget::Batch& b = t->batch;
  if (!b.active) return;
  b.active = false;
  ID2D1PathGeometry* geometry = Geometry(b.path);  // a run that comes back paint after paint is kept
  ID2D1SolidColorBrush* brush = geometry != nullptr ? Brush(t, b.color) : nullptr;
  if (brush != nullptr) t->rt->FillGeometry(geometry, brush, nullptr);
  Release(brush);
  Release(geometry);
  b.path.ops.clear();
  b.path.values.clear();
}

// The batch to add a figure of `color` within `box` to: this run's, or a new one; null
// when the figure must be drawn by itself (a colour that is not opaque).
DrawTarget::Batch* BatchFor(DrawTarget* t, Rgba color) {
  DrawTarget::Batch& b = t->batch;
  if (b.active && b.color.r == color.r && b.color.g == color.g && b.color.b == color.b && b.color.a == color.a)
    return &b;
  Flush(t);
  if (color.a < 1.0f) return nullptr;  // overlaps would be painted once, not twice
  b.active = true;
  b.color = color;
  return &b;
}

void Add(PathData& path, PathOp op, std::initializer_list<float> values) {
  path.ops.push_back(op);
  path.values.insert(path.values.end(), values);
}

// A rounded rectangle as a figure, clockwise on the screen, or the other way for a hole.
void RoundedRectFigure(PathData& path, float x, float y, float w, float h, float r, bool hole) {
  constexpr float k = 0.5523f;  // a quarter circle's cubic
  const float c = r * (1 - k);
  if (!hole) {
    Add(path, PathOp::Move, {x + r, y});
    Add(path, PathOp::Line, {x + w - r, y});
    if (r > 0) Add(path, PathOp::Cubic, {x + w - c, y, x + w, y + c, x + w, y + r});
    Add(path, PathOp::Line, {x + w, y + h - r});
    if (r > 0) Add(path, PathOp::Cubic, {x + w, y + h - c, x + w - c, y + h, x + w - r, y + h});
    Add(path, PathOp::Line, {x + r, y + h});
    if (r > 0) Add(path, PathOp::Cubic, {x + c, y + h, x, y + h - c, x, y + h - r});
    Add(path, PathOp::Line, {x, y + r});
    if (r > 0) Add(path, PathOp::Cubic, {x, y + c, x + c, y, x + r, y});
  } else {
    Add(path, PathOp::Move, {x + r, y});
    if (r > 0) Add(path, PathOp::Cubic, {x + c, y, x, y + c, x, y + r});
    Add(path, PathOp::Line, {x, y + h - r});
    if (r > 0) Add(path, PathOp::Cubic, {x, y + h - c, x + c, y + h, x + r, y + h});
    Add(path, PathOp::Line, {x + w - r, y + h});
    if (r > 0) Add(path, PathOp::Cubic, {x + w - c, y + h, x + w, y + h - c, x + w, y + h - r});
    Add(path, PathOp::Line, {x + w, y + r});
    if (r > 0) Add(path, PathOp::Cubic, {x + w, y + c, x + w - c, y, x + w - r, y});
  }
  path.ops.push_back(PathOp::Close);
}

// The width of a stroke `width` DIP wide at least one device pixel: thinner ones are left
// out by some rasterizers.
float VisibleWidth(const DrawTarget* t, float width) { return std::max(width, 96.0f / t->dpi); }

void PaintClear(DrawTarget* target, Rgba color) {
  if (!Ready(target)) return;
  Flush(target);
  target->rt->Clear(ColorOf(color));
}

void PaintRect(DrawTarget* target, float x, float y, float w, float h, Rgba color) {
  if (!Ready(target) || !(w > 0) || !(h > 0)) return;
  if (DrawTarget::Batch* b = BatchFor(target, color)) {
    RoundedRectFigure(b->path, x, y, w, h, 0, false);
    return;
  }
  ID2D1SolidColorBrush* brush = Brush(target, color);
  if (brush != nullptr) target->rt->FillRectangle(D2D1_RECT_F{x, y, x + w, y + h}, brush);
  Release(brush);
}

void PaintRoundedRect(DrawTarget* target, float x, float y, float w, float h, float radius, Rgba color) {
  if (!Ready(target) || !(w > 0) || !(h > 0)) return;
  const float r = std::max(0.0f, std::min({radius, w / 2, h / 2}));
  if (DrawTarget::Batch* b = BatchFor(target, color)) {
    RoundedRectFigure(b->path, x, y, w, h, r, false);
    return;
  }
  ID2D1SolidColorBrush* brush = Brush(target, color);
  if (brush != nullptr) target->rt->FillRoundedRectangle(D2D1_ROUNDED_RECT{{x, y, x + w, y + h}, r, r}, brush);
  Release(brush);
}

void PaintStrokedRoundedRect(DrawTarget* target, float x, float y, float w, float h, float radius, Rgba color,
                             float strokeWidth) {
  if (!Ready(target) || !(w >= 0) || !(h >= 0) || !(strokeWidth > 0)) return;
  const float r = std::max(0.0f, std::min({radius, w / 2, h / 2}));
  const float s = VisibleWidth(target, strokeWidth), half = s / 2;
  // The stroke's outline: the rectangle grown by half the width (its corners rounded by
  // the radius grown as much; square where the radius is 0) around it shrunk as much.
  if (DrawTarget::Batch* b = BatchFor(target, color)) {
    RoundedRectFigure(b->path, x - half, y - half, w + s, h + s, r > 0 ? r + half : 0, false);
    if (w > s && h > s) RoundedRectFigure(b->path, x + half, y + half, w - s, h - s, std::max(0.0f, r - half), true);
    return;
  }
  ID2D1SolidColorBrush* brush = Brush(target, color);
  if (brush != nullptr) target->rt->DrawRoundedRectangle(D2D1_ROUNDED_RECT{{x, y, x + w, y + h}, r, r}, brush, s);
  Release(brush);
}

void PaintEllipse(DrawTarget* target, float x, float y, float w, float h, Rgba color) {
  if (!Ready(target) || !(w > 0) || !(h > 0)) return;
  if (DrawTarget::Batch* b = BatchFor(target, color)) {
    constexpr float k = 0.5523f;
    const float cx = x + w / 2, cy = y + h / 2, rx = w / 2, ry = h / 2;
    Add(b->path, PathOp::Move, {cx + rx, cy});
    Add(b->path, PathOp::Cubic, {cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry});
    Add(b->path, PathOp::Cubic, {cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy});
    Add(b->path, PathOp::Cubic, {cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry});
    Add(b->path, PathOp::Cubic, {cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy});
    b->path.ops.push_back(PathOp::Close);
    return;
  }
  ID2D1SolidColorBrush* brush = Brush(target, color);
  if (brush != nullptr) target->rt->FillEllipse(D2D1_ELLIPSE{{x + w / 2, y + h / 2}, w / 2, h / 2}, brush);
  Release(brush);
}

void PaintLine(DrawTarget* target, float x0, float y0, float x1, float y1, Rgba color, float strokeWidth) {
  if (!Ready(target) || !(strokeWidth > 0)) return;
  const float length = std::hypot(x1 - x0, y1 - y0);
  if (!(length > 0)) return;  // flat caps: nothing to draw
  const float s = VisibleWidth(target, strokeWidth);
  // The stroke with flat caps: a quadrilateral half the width to each side of the line.
  const float nx = -(y1 - y0) / length * s / 2, ny = (x1 - x0) / length * s / 2;
  if (DrawTarget::Batch* b = BatchFor(target, color)) {
    float px[4] = {x0 + nx, x1 + nx, x1 - nx, x0 - nx}, py[4] = {y0 + ny, y1 + ny, y1 - ny, y0 - ny};
    const float area = (px[0] * py[1] - px[1] * py[0]) + (px[1] * py[2] - px[2] * py[1]) +
                       (px[2] * py[3] - px[3] * py[2]) + (px[3] * py[0] - px[0] * py[3]);
    if (area < 0) {  // clockwise on the screen
      std::swap(px[1], px[3]);
      std::swap(py[1], py[3]);
    }
    Add(b->path, PathOp::Move, {px[0], py[0]});
    for (int i = 1; i < 4; ++i) Add(b->path, PathOp::Line, {px[i], py[i]});
    b->path.ops.push_back(PathOp::Close);
    return;
  }
  ID2D1SolidColorBrush* brush = Brush(target, color);
  if (brush != nullptr) target->rt->DrawLine({x0, y0}, {x1, y1}, brush, s);
  Release(brush);
}

// The target's copy of a picture (with a reference for the caller), made once: a frame's
// calls are drawn when it ends, when the caller may have let the picture go.
ID2D1Bitmap* TargetImage(DrawTarget* target, const Bitmap* bitmap) {
  std::unique_ptr<ImageCache>& cache = ImageCaches()[target];
  if (!cache) cache = std::make_unique<ImageCache>(32);
  if (ID2D1Bitmap* kept = cache->Find(bitmap->serial)) return kept;
  D2D1_BITMAP_PROPERTIES props{};
  props.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
  props.dpiX = props.dpiY = 96;
  ID2D1Bitmap* image = nullptr;
  if (FAILED(target->rt->CreateBitmap(D2D1_SIZE_U{static_cast<UINT32>(bitmap->width), static_cast<UINT32>(bitmap->height)},
                                      bitmap->pixels.data(), static_cast<UINT32>(bitmap->width * 4), &props, &image)))
    return nullptr;
  cache->Keep(bitmap->serial, image);
  return image;
}

void PaintImage(DrawTarget* target, ID2D1Bitmap* image, float x, float y, float w, float h) {
  if (!Ready(target) || image == nullptr) return;
  Flush(target);
  target->rt->DrawBitmap(image, D2D1_RECT_F{x, y, x + w, y + h}, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
}

void PushDeviceClip(DrawTarget* target, float x0, float y0, float x1, float y1) {
  Flush(target);
  target->rt->PushAxisAlignedClip(D2D1_RECT_F{x0, y0, x1, y1}, D2D1_ANTIALIAS_MODE_ALIASED);
  ++target->clipDepth;
}

void PopDeviceClip(DrawTarget* target) {
  if (target->clipDepth == 0) return;
  Flush(target);
  target->rt->PopAxisAlignedClip();
  --target->clipDepth;
}




}  // namespace d2d


namespace d2d {

// The start points of the figures whose every point lies within `reach` of their start.
std::vector<D2D1_POINT_2F> Dots(const PathData& path, float reach) {
  std::vector<D2D1_POINT_2F> dots;
  const std::vector<float>& v = path.values;
  size_t at = 0;
  bool inFigure = false, small = true;
  D2D1_POINT_2F start{0, 0};
  auto within = [&](float x, float y) { return std::hypot(x - start.x, y - start.y) <= reach; };
  auto finish = [&] {
    if (inFigure && small) dots.push_back(start);
    inFigure = false;
  };
  for (PathOp op : path.ops) {
    const size_t count = op == PathOp::Cubic ? 6 : op == PathOp::Close ? 0 : 2;
    if (at + count > v.size()) break;
    if (op == PathOp::Move) {
      finish();
      start = {v[at], v[at + 1]};
      inFigure = true;
      small = true;
    } else if (op == PathOp::Close) {
      finish();
    } else {
      for (size_t i = 0; i < count; i += 2) small = small && within(v[at + i], v[at + i + 1]);
    }
    at += count;
  }
  finish();
  return dots;
}

// Paths (glyphs and icons) are drawn as bitmaps made once: the path drawn at four times
// the resolution and averaged down, so that edges and strokes thinner than a pixel are
// smooth and never lost whatever the rasterizer, and a paint copies a bitmap instead of
// filling an outline. Kept per render target, by everything that decides the pixels (the
// position within a device pixel in 16ths).
constexpr int kSupersample = 4;

// The path drawn at kSupersample times under `device` (the transform to device pixels,
// placed so the path's box starts near the origin), averaged down to width x height.
ID2D1Bitmap* SmoothPathBitmap(DrawTarget* target, ID2D1PathGeometry* geometry, const PathData& path,
                              const D2D1_MATRIX_3X2_F& device, bool fill, float strokeWidth, Rgba color, int width,
                              int height) {
  Factories& f = Get();
  IWICBitmap* big = NewBitmap(width * kSupersample, height * kSupersample);
  if (big == nullptr) return nullptr;
  D2D1_RENDER_TARGET_PROPERTIES props{};
  props.type = D2D1_RENDER_TARGET_TYPE_DEFAULT;
  props.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
  props.dpiX = props.dpiY = 96;
  ID2D1RenderTarget* rt = nullptr;
  ID2D1SolidColorBrush* brush = nullptr;
  ID2D1StrokeStyle* style = fill ? nullptr : RoundStroke();
  bool drawn = SUCCEEDED(f.d2d->CreateWicBitmapRenderTarget(big, &props, &rt)) &&
               SUCCEEDED(rt->CreateSolidColorBrush(ColorOf(color), &brush));
  if (drawn) {
    const float k = static_cast<float>(kSupersample);
    rt->BeginDraw();
    rt->Clear(D2D1_COLOR_F{0, 0, 0, 0});
    rt->SetTransform(D2D1_MATRIX_3X2_F{device._11 * k, device._12 * k, device._21 * k, device._22 * k, device._31 * k,
                                       device._32 * k});
    if (fill) {
      rt->FillGeometry(geometry, brush, nullptr);
    } else {
      rt->DrawGeometry(geometry, brush, strokeWidth, style);
      // A figure shorter than its stroke is a dot; its round caps make a disc, which some
      // Direct2D implementations leave out for so short a figure: draw the disc itself.
      for (const D2D1_POINT_2F& dot : Dots(path, strokeWidth / 2))
        rt->FillEllipse(D2D1_ELLIPSE{dot, strokeWidth / 2, strokeWidth / 2}, brush);
    }
    drawn = SUCCEEDED(rt->EndDraw());
  }
  Release(style);
  Release(brush);
  Release(rt);
  ID2D1Bitmap* bitmap = nullptr;
  if (drawn) {
    WICRect all{0, 0, width * kSupersample, height * kSupersample};
    IWICBitmapLock* lock = nullptr;
    UINT stride = 0, size = 0;
    BYTE* data = nullptr;
    if (SUCCEEDED(big->Lock(&all, WICBitmapLockRead, &lock)) && SUCCEEDED(lock->GetStride(&stride)) &&
        SUCCEEDED(lock->GetDataPointer(&size, &data)) && data != nullptr) {
      // Each pixel the mean of its kSupersample x kSupersample (premultiplied, so a plain mean).
      std::vector<std::uint8_t> small(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          for (int c = 0; c < 4; ++c) {
            unsigned sum = 0;
            for (int sy = 0; sy < kSupersample; ++sy) {
              const BYTE* row = data + static_cast<size_t>(y * kSupersample + sy) * stride;
              for (int sx = 0; sx < kSupersample; ++sx) sum += row[static_cast<size_t>(x * kSupersample + sx) * 4 + c];
            }
            small[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 + c] =
                static_cast<std::uint8_t>((sum + kSupersample * kSupersample / 2) / (kSupersample * kSupersample));
          }
      D2D1_BITMAP_PROPERTIES bitmapProps{};
      bitmapProps.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
      bitmapProps.dpiX = bitmapProps.dpiY = target->dpi;
      target->rt->CreateBitmap(D2D1_SIZE_U{static_cast<UINT32>(width), static_cast<UINT32>(height)}, small.data(),
                               static_cast<UINT32>(width) * 4, &bitmapProps, &bitmap);
    }
    Release(lock);
  }
  Release(big);
  return bitmap;
}

// Fills or strokes a path under a transform; a stroke's width is in path units.
void PaintPath(DrawTarget* target, const PathData& path, const Transform& transform, Rgba color, float strokeWidth,
               bool fill) {
  if (!Ready(target) || path.ops.empty()) return;
  D2D1_MATRIX_3X2_F matrix;
  if (!MatrixOf(transform, matrix)) return;
  Flush(target);
  ID2D1PathGeometry* geometry = Geometry(path);
  if (geometry == nullptr) return;
  // To device pixels; the whole pixels of the translation place the bitmap, the rest is in it.
  const float scale = target->dpi / 96.0f;
  D2D1_MATRIX_3X2_F device{matrix._11 * scale, matrix._12 * scale, matrix._21 * scale,
                           matrix._22 * scale, matrix._31 * scale, matrix._32 * scale};
  const float wholeX = std::floor(device._31), wholeY = std::floor(device._32);
  const int fx = static_cast<int>(std::lround((device._31 - wholeX) * 16)), fy = static_cast<int>(std::lround((device._32 - wholeY) * 16));
  device._31 = static_cast<float>(fx) / 16;
  device._32 = static_cast<float>(fy) / 16;
  // A stroke (round caps and joins) reaches half its width beyond the path, in every
  // direction: by the transform's larger scale.
  D2D1_RECT_F bounds{};
  const bool bounded = SUCCEEDED(geometry->GetBounds(&device, &bounds));
  if (!fill) {
    const float reach = strokeWidth / 2 * std::max(std::hypot(device._11, device._12), std::hypot(device._21, device._22));
    bounds = {bounds.left - reach, bounds.top - reach, bounds.right + reach, bounds.bottom + reach};
  }
  if (!bounded || !(bounds.right >= bounds.left) || !(bounds.bottom >= bounds.top) || bounds.right - bounds.left > 4096 ||
      bounds.bottom - bounds.top > 4096) {
    Release(geometry);
    return;
  }
  const int left = static_cast<int>(std::floor(bounds.left)) - 1, top = static_cast<int>(std::floor(bounds.top)) - 1;
  const int width = static_cast<int>(std::ceil(bounds.right)) + 1 - left, height = static_cast<int>(std::ceil(bounds.bottom)) + 1 - top;
  device._31 -= static_cast<float>(left);
  device._32 -= static_cast<float>(top);
  const auto pack = [](float c) { return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255)); };
  const PathKey key{path.ops, path.values, path.winding, fill, fill ? 0.0f : strokeWidth,
                    pack(color.a) << 24 | pack(color.r) << 16 | pack(color.g) << 8 | pack(color.b),
                    std::array<float, 4>{device._11, device._12, device._21, device._22}, fx, fy};
  std::unique_ptr<PathCache>& cache = PathCaches()[target];
  if (!cache) cache = std::make_unique<PathCache>(512);
  ID2D1Bitmap* bitmap = cache->Find(key);
  if (bitmap == nullptr) {
    bitmap = SmoothPathBitmap(target, geometry, path, device, fill, strokeWidth, color, width, height);
    cache->Keep(key, bitmap);
  }
  Release(geometry);
  if (bitmap == nullptr) return;
  const float x0 = (wholeX + static_cast<float>(left)) / scale, y0 = (wholeY + static_cast<float>(top)) / scale;
  target->rt->DrawBitmap(bitmap, D2D1_RECT_F{x0, y0, x0 + static_cast<float>(width) / scale, y0 + static_cast<float>(height) / scale},
                         1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr);
  Release(bitmap);
}

// Draws one listed call.
void Replay(DrawTarget* t, const PaintCall& call) {
  const float* n = call.numbers;
  switch (call.kind) {
    case PaintKind::Clear: PaintClear(t, call.color); break;
    case PaintKind::Rect: PaintRect(t, n[0], n[1], n[2], n[3], call.color); break;
    case PaintKind::RoundedRect: PaintRoundedRect(t, n[0], n[1], n[2], n[3], n[4], call.color); break;
    case PaintKind::StrokedRoundedRect: PaintStrokedRoundedRect(t, n[0], n[1], n[2], n[3], n[4], call.color, n[5]); break;
    case PaintKind::Ellipse: PaintEllipse(t, n[0], n[1], n[2], n[3], call.color); break;
    case PaintKind::Line: PaintLine(t, n[0], n[1], n[2], n[3], call.color, n[4]); break;
    case PaintKind::Image: PaintImage(t, static_cast<ID2D1Bitmap*>(const_cast<void*>(call.source)), n[0], n[1], n[2], n[3]); break;
    case PaintKind::Text: PaintText(t, call); break;
    case PaintKind::Fill: PaintPath(t, call.path, call.transform, call.color, 0, true); break;
    case PaintKind::Stroke: PaintPath(t, call.path, call.transform, call.color, n[0], false); break;
  }
}

// Lists a call whose ink lies within `bounds` (device pixels), under the clips pushed.
void List(DrawTarget* t, PaintCall&& call, PixelBox bounds) {
  if (!t->clips.empty()) {
    const std::array<float, 4>& c = t->clips.back();
    std::copy(c.begin(), c.end(), call.clipRect);
    call.clipped = true;
    const float scale = t->dpi / 96.0f;
    const float corners[4] = {c[0], c[1], c[2], c[3]};
    bounds = Intersection(bounds, BoxAround(corners, 2, Transform{}, 0, scale));
  }
  call.bounds = bounds;
  if (bounds.Empty()) return;  // nothing of it can show
  Seal(call);
  t->calls.push_back(std::move(call));
}

PaintCall Call(PaintKind kind, std::initializer_list<float> numbers, Rgba color) {
  PaintCall call;
  call.kind = kind;
  std::copy(numbers.begin(), numbers.end(), call.numbers);
  call.color = color;
  return call;
}

// The pixels of the box (x, y, w, h) grown by `reach` DIP.
PixelBox Around(const DrawTarget* t, float x, float y, float w, float h, float reach) {
  const float corners[4] = {x, y, x + w, y + h};
  return BoxAround(corners, 2, Transform{}, reach, t->dpi / 96.0f);
}

void ListPath(DrawTarget* t, PaintKind kind, const PathData& path, const Transform& transform, Rgba color, float strokeWidth) {
  D2D1_MATRIX_3X2_F matrix;
  if (path.ops.empty() || !MatrixOf(transform, matrix)) return;
  // The curves lie within their control points; a stroke reaches half its width further
  // (in path units, scaled by the transform's larger stretch).
  const float reach = strokeWidth / 2 * std::max(std::hypot(transform.xx, transform.yx), std::hypot(transform.xy, transform.yy));
  const PixelBox bounds = BoxAround(path.values.data(), path.values.size() / 2, transform, reach, t->dpi / 96.0f);
  PaintCall call = Call(kind, {strokeWidth}, color);
  call.path = path;
  call.transform = transform;
  List(t, std::move(call), bounds);
}

}  // namespace d2d

void ClearTarget(DrawTarget* target, Rgba color) {
  if (!Listing(target)) return;
  List(target, Call(PaintKind::Clear, {}, color), PixelBox{0, 0, target->width, target->height});
}

void FillRect(DrawTarget* target, float x, float y, float w, float h, Rgba color) {
  if (!Listing(target) || !(w > 0) || !(h > 0)) return;
  List(target, Call(PaintKind::Rect, {x, y, w, h}, color), Around(target, x, y, w, h, 0));
}

void FillRoundedRect(DrawTarget* target, float x, float y, float w, float h, float radius, Rgba color) {
  if (!Listing(target) || !(w > 0) || !(h > 0)) return;
  List(target, Call(PaintKind::RoundedRect, {x, y, w, h, radius}, color), Around(target, x, y, w, h, 0));
}

void StrokeRoundedRect(DrawTarget* target, float x, float y, float w, float h, float radius, Rgba color,
                       float strokeWidth) {
  if (!Listing(target) || !(w >= 0) || !(h >= 0) || !(strokeWidth > 0)) return;
  List(target, Call(PaintKind::StrokedRoundedRect, {x, y, w, h, radius, strokeWidth}, color),
       Around(target, x, y, w, h, VisibleWidth(target, strokeWidth) / 2));
}

void FillEllipse(DrawTarget* target, float x, float y, float w, float h, Rgba color) {
  if (!Listing(target) || !(w > 0) || !(h > 0)) return;
  List(target, Call(PaintKind::Ellipse, {x, y, w, h}, color), Around(target, x, y, w, h, 0));
}

void DrawLine(DrawTarget* target, float x0, float y0, float x1, float y1, Rgba color, float strokeWidth) {
  if (!Listing(target) || !(strokeWidth > 0)) return;
  const float ends[4] = {x0, y0, x1, y1};
  List(target, Call(PaintKind::Line, {x0, y0, x1, y1, strokeWidth}, color),
       BoxAround(ends, 2, Transform{}, VisibleWidth(target, strokeWidth) / 2, target->dpi / 96.0f));
}

void DrawBitmap(DrawTarget* target, const Bitmap* bitmap, float x, float y, float w, float h) {
  if (!Listing(target) || bitmap == nullptr || bitmap->pixels.empty() || w <= 0 || h <= 0) return;
  ID2D1Bitmap* image = TargetImage(target, bitmap);
  if (image == nullptr) return;
  target->images.push_back(image);  // held until the frame is drawn
  PaintCall call = Call(PaintKind::Image, {x, y, w, h}, Rgba{0, 0, 0, 0});
  call.image = bitmap->serial;
  call.source = image;
  List(target, std::move(call), Around(target, x, y, w, h, 0));
}

void PushClip(DrawTarget* target, float x0, float y0, float x1, float y1) {
  if (!Listing(target)) return;
  std::array<float, 4> clip{x0, y0, x1, y1};
  if (!target->clips.empty()) {  // nested clips: what lies inside both
    const std::array<float, 4>& outer = target->clips.back();
    clip = {std::max(clip[0], outer[0]), std::max(clip[1], outer[1]), std::min(clip[2], outer[2]), std::min(clip[3], outer[3])};
  }
  target->clips.push_back(clip);
}

void PopClip(DrawTarget* target) {
  if (Listing(target) && !target->clips.empty()) target->clips.pop_back();
}

bool DrawTextBox(DrawTarget* target, std::string_view utf8, float x, float y, float w, float h, float size,
                 Rgba color, int alignment, int weight) {
  if (!Listing(target) || utf8.empty()) return false;
  if (!(w >= 0) || !(h >= 0) || !(size > 0)) return false;
  TextPlace place;
  if (!PlaceText(target, utf8, x, y, w, size, weight, alignment, place)) return false;
  Release(place.layout);
  // The bitmap's pixels, or, drawn as a layout, the same box around the origin.
  const auto whole = [](float v) { return static_cast<int>(std::clamp(v, -1.0e8f, 1.0e8f)); };
  const PixelBox bounds{whole(place.px + place.bx) - 1, whole(place.py + place.by) - 1,
                        whole(place.px + place.bx + place.bw) + 1, whole(place.py + place.by + place.bh) + 1};
  PaintCall call = Call(PaintKind::Text, {x, y, w, h, size}, color);
  call.text = std::string(utf8);
  call.alignment = alignment;
  call.weight = weight;
  List(target, std::move(call), bounds);
  return true;
}

void FillPath(DrawTarget* target, const PathData& path, const Transform& transform, Rgba color) {
  if (Listing(target)) ListPath(target, PaintKind::Fill, path, transform, color, 0);
}

void StrokePath(DrawTarget* target, const PathData& path, const Transform& transform, Rgba color,
                float strokeWidth) {
  if (Listing(target)) ListPath(target, PaintKind::Stroke, path, transform, color, strokeWidth);
}


void DestroyBitmap(Bitmap* bitmap) { delete bitmap; }
int BitmapWidth(const Bitmap* bitmap) { return bitmap ? bitmap->width : 0; }
int BitmapHeight(const Bitmap* bitmap) { return bitmap ? bitmap->height : 0; }

std::uint32_t BitmapPixel(const Bitmap* bitmap, int x, int y) {
  if (bitmap == nullptr || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return 0;
  return bitmap->pixels[static_cast<size_t>(y) * static_cast<size_t>(bitmap->width) + static_cast<size_t>(x)];
}

}  // namespace platform
