// The drawing backend on Direct2D (a render target on a WIC bitmap), DirectWrite for text
// and WIC for PNG decoding and encoding. Brushes, text formats and layouts are made per
// call; a failed call draws nothing. Text takes the first installed family of a list
// (DirectWrite's own fallback is not relied on for the music signs).
#include "platform/draw.h"

#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/windows/wide.h"
#include "platform/windows/win_backend.h"

namespace platform {

struct DrawTarget {
  IWICBitmap* bitmap = nullptr;
  ID2D1RenderTarget* rt = nullptr;
  int width = 0, height = 0;
  float dpi = 96;
  int clipDepth = 0;
  bool inFrame = false;
};

struct Bitmap {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // premultiplied 0xAARRGGBB, row by row
};

namespace {

template <typename T>
void Release(T*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

// The process's factories, made on first use.
struct Factories {
  ID2D1Factory* d2d = nullptr;
  IDWriteFactory* write = nullptr;
  IWICImagingFactory* wic = nullptr;
  std::wstring latinFamily;    // the first installed of kLatinFamilies
  std::wstring chineseFamily;  // the first installed of kChineseFamilies
};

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

Factories& Get();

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

bool Ready(DrawTarget* t) { return t != nullptr && t->rt != nullptr && t->inFrame; }

D2D1_COLOR_F ColorOf(Rgba c) { return {c.r, c.g, c.b, c.a}; }

ID2D1SolidColorBrush* Brush(DrawTarget* t, Rgba color) {
  ID2D1SolidColorBrush* brush = nullptr;
  t->rt->CreateSolidColorBrush(ColorOf(color), &brush);
  return brush;
}

bool HasChinese(std::wstring_view text) {
  for (wchar_t c : text)
    if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF)) return true;
  return false;
}

// A layout of `text` `width` DIP wide, wrapping at words (and inside a word that does not
// fit), aligned 0 leading, 1 centre, 2 trailing.
IDWriteTextLayout* MakeLayout(const std::wstring& text, float size, int weight, float width, int alignment) {
  Factories& f = Get();
  if (f.write == nullptr) return nullptr;
  const std::wstring& family = HasChinese(text) ? f.chineseFamily : f.latinFamily;
  IDWriteTextFormat* format = nullptr;
  if (FAILED(f.write->CreateTextFormat(family.c_str(), nullptr,
                                       static_cast<DWRITE_FONT_WEIGHT>(std::clamp(weight, 100, 950)),
                                       DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, size, L"en-us", &format)))
    return nullptr;
  format->SetTextAlignment(alignment == 1   ? DWRITE_TEXT_ALIGNMENT_CENTER
                           : alignment == 2 ? DWRITE_TEXT_ALIGNMENT_TRAILING
                                            : DWRITE_TEXT_ALIGNMENT_LEADING);
  format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
  format->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
  IDWriteTextLayout* layout = nullptr;
  f.write->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), format, width, 1.0e6f, &layout);
  Release(format);
  return layout;
}

ID2D1PathGeometry* Geometry(const PathData& path) {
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

}  // namespace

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
  target->dpi = dpi;
  if (target->rt != nullptr) target->rt->SetDpi(dpi, dpi);
}

bool BeginTargetFrame(DrawTarget* target) {
  if (target == nullptr || target->rt == nullptr) return false;
  if (target->inFrame) EndTargetFrame(target);
  target->rt->BeginDraw();
  target->rt->SetTransform(Identity());
  target->inFrame = true;
  target->clipDepth = 0;
  return true;
}

bool EndTargetFrame(DrawTarget* target) {
  if (target == nullptr || target->rt == nullptr || !target->inFrame) return false;
  while (target->clipDepth > 0) PopClip(target);
  target->inFrame = false;
  return SUCCEEDED(target->rt->EndDraw());
}

bool SaveTargetPng(DrawTarget* target, const std::string& path, std::string& error) {
  Factories& f = Get();
  if (target == nullptr || target->bitmap == nullptr || f.wic == nullptr) {
    error = "no image to save";
    return false;
  }
  if (target->inFrame) EndTargetFrame(target);
  // Write beside the destination, then move it over, so a failure leaves no partial file.
  const std::wstring destination = Wide(path);
  const std::wstring temporary = destination + L".tmp-" + std::to_wstring(GetCurrentProcessId());
  HRESULT hr = S_OK;
  IWICStream* stream = nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  IWICBitmapFrameEncode* frame = nullptr;
  IWICFormatConverter* straight = nullptr;
  HANDLE probe = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    error = ErrorText(GetLastError());
    return false;
  }
  CloseHandle(probe);
  hr = f.wic->CreateStream(&stream);
  if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(temporary.c_str(), GENERIC_WRITE);
  if (SUCCEEDED(hr)) hr = f.wic->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream, WICBitmapEncoderNoCache);
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, nullptr);
  if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
  if (SUCCEEDED(hr)) hr = frame->SetSize(static_cast<UINT>(target->width), static_cast<UINT>(target->height));
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  // PNG keeps straight alpha: convert from the premultiplied pixels.
  if (SUCCEEDED(hr)) hr = f.wic->CreateFormatConverter(&straight);
  if (SUCCEEDED(hr))
    hr = straight->Initialize(target->bitmap, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                              WICBitmapPaletteTypeCustom);
  if (SUCCEEDED(hr)) hr = frame->WriteSource(straight, nullptr);
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  Release(straight);
  Release(frame);
  Release(encoder);
  Release(stream);  // closes the file
  if (FAILED(hr)) {
    DeleteFileW(temporary.c_str());
    error = ErrorText(static_cast<DWORD>(hr));
    return false;
  }
  if (!MoveFileExW(temporary.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = ErrorText(GetLastError());
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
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

void ClearTarget(DrawTarget* target, Rgba color) {
  if (Ready(target)) target->rt->Clear(ColorOf(color));
}

void FillRect(DrawTarget* target, float x, float y, float w, float h, Rgba color) {
  if (!Ready(target)) return;
  ID2D1SolidColorBrush* brush = Brush(target, color);
  if (brush != nullptr) target->rt->FillRectangle(D2D1_RECT_F{x, y, x + w, y + h}, brush);
  Release(brush);
}

void FillRoundedRect(DrawTarget* target, float x, float y, float w, float h, float radius, Rgba color) {
  if (!Ready(target)) return;
  const float r = std::max(0.0f, std::min({radius, w / 2, h / 2}));
  ID2D1SolidColorBrush* brush = Brush(target, color);
  if (brush != nullptr) target->rt->FillRoundedRectangle(D2D1_ROUNDED_RECT{{x, y, x + w, y + h}, r, r}, brush);
  Release(brush);
}

void StrokeRoundedRect(DrawTarget* target, float x, float y, float w, float h, float radius, Rgba color,
                       float strokeWidth) {
  if (!Ready(target)) return;
  const float r = std::max(0.0f, std::min({radius, w / 2, h / 2}));
  ID2D1SolidColorBrush* brush = Brush(target, color);
  if (brush != nullptr)
    target->rt->DrawRoundedRectangle(D2D1_ROUNDED_RECT{{x, y, x + w, y + h}, r, r}, brush, strokeWidth);
  Release(brush);
}

void FillEllipse(DrawTarget* target, float x, float y, float w, float h, Rgba color) {
  if (!Ready(target)) return;
  ID2D1SolidColorBrush* brush = Brush(target, color);
  if (brush != nullptr) target->rt->FillEllipse(D2D1_ELLIPSE{{x + w / 2, y + h / 2}, w / 2, h / 2}, brush);
  Release(brush);
}

void DrawLine(DrawTarget* target, float x0, float y0, float x1, float y1, Rgba color, float strokeWidth) {
  if (!Ready(target)) return;
  ID2D1SolidColorBrush* brush = Brush(target, color);
  if (brush != nullptr) target->rt->DrawLine({x0, y0}, {x1, y1}, brush, strokeWidth);
  Release(brush);
}

void DrawBitmap(DrawTarget* target, const Bitmap* bitmap, float x, float y, float w, float h) {
  if (!Ready(target) || bitmap == nullptr || bitmap->pixels.empty() || w <= 0 || h <= 0) return;
  D2D1_BITMAP_PROPERTIES props{};
  props.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
  props.dpiX = props.dpiY = 96;
  ID2D1Bitmap* image = nullptr;
  if (FAILED(target->rt->CreateBitmap(D2D1_SIZE_U{static_cast<UINT32>(bitmap->width), static_cast<UINT32>(bitmap->height)},
                                      bitmap->pixels.data(), static_cast<UINT32>(bitmap->width * 4), &props, &image)))
    return;
  target->rt->DrawBitmap(image, D2D1_RECT_F{x, y, x + w, y + h}, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
  Release(image);
}

void PushClip(DrawTarget* target, float x0, float y0, float x1, float y1) {
  if (!Ready(target)) return;
  target->rt->PushAxisAlignedClip(D2D1_RECT_F{x0, y0, x1, y1}, D2D1_ANTIALIAS_MODE_ALIASED);
  ++target->clipDepth;
}

void PopClip(DrawTarget* target) {
  if (!Ready(target) || target->clipDepth == 0) return;
  target->rt->PopAxisAlignedClip();
  --target->clipDepth;
}

bool DrawTextBox(DrawTarget* target, std::string_view utf8, float x, float y, float w, float h, float size,
                 Rgba color, int alignment, int weight) {
  if (!Ready(target) || utf8.empty()) return false;
  if (!(w >= 0) || !(h >= 0) || !(size > 0)) return false;
  IDWriteTextLayout* layout = MakeLayout(Wide(utf8), size, weight, std::min(w, 1.0e6f), alignment);
  if (layout == nullptr) return false;
  ID2D1SolidColorBrush* brush = Brush(target, color);
  const bool drawn = brush != nullptr;
  if (drawn) target->rt->DrawTextLayout({x, y}, layout, brush, D2D1_DRAW_TEXT_OPTIONS_NONE);
  Release(brush);
  Release(layout);
  return drawn;
}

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

namespace {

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

// Fills or strokes a path under a transform; a stroke's width is in path units.
void PaintPath(DrawTarget* target, const PathData& path, const Transform& transform, Rgba color, float strokeWidth,
               bool fill) {
  if (!Ready(target) || path.ops.empty()) return;
  D2D1_MATRIX_3X2_F matrix;
  if (!MatrixOf(transform, matrix)) return;
  ID2D1PathGeometry* geometry = Geometry(path);
  if (geometry == nullptr) return;
  ID2D1SolidColorBrush* brush = Brush(target, color);
  ID2D1StrokeStyle* style = nullptr;
  if (!fill) {
    D2D1_STROKE_STYLE_PROPERTIES props{};
    props.startCap = props.endCap = props.dashCap = D2D1_CAP_STYLE_ROUND;
    props.lineJoin = D2D1_LINE_JOIN_ROUND;
    props.miterLimit = 10;
    props.dashStyle = D2D1_DASH_STYLE_SOLID;
    Get().d2d->CreateStrokeStyle(&props, nullptr, 0, &style);
  }
  if (brush != nullptr) {
    D2D1_MATRIX_3X2_F before;
    target->rt->GetTransform(&before);
    target->rt->SetTransform(matrix);
    if (fill) {
      target->rt->FillGeometry(geometry, brush, nullptr);
    } else {
      target->rt->DrawGeometry(geometry, brush, strokeWidth, style);
      // A figure shorter than its stroke is a dot; its round caps make a disc, which some
      // Direct2D implementations leave out for so short a figure: draw the disc itself.
      for (const D2D1_POINT_2F& dot : Dots(path, strokeWidth / 2))
        target->rt->FillEllipse(D2D1_ELLIPSE{dot, strokeWidth / 2, strokeWidth / 2}, brush);
    }
    target->rt->SetTransform(before);
  }
  Release(style);
  Release(brush);
  Release(geometry);
}

}  // namespace

void FillPath(DrawTarget* target, const PathData& path, const Transform& transform, Rgba color) {
  PaintPath(target, path, transform, color, 0, true);
}

void StrokePath(DrawTarget* target, const PathData& path, const Transform& transform, Rgba color,
                float strokeWidth) {
  PaintPath(target, path, transform, color, strokeWidth, false);
}

Bitmap* DecodePng(const unsigned char* bytes, std::size_t size) {
  Factories& f = Get();
  if (bytes == nullptr || size == 0 || size > 0x7FFFFFFF || f.wic == nullptr) return nullptr;
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(bytes, kSignature, 8) != 0) return nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  Bitmap* bitmap = nullptr;
  HRESULT hr = f.wic->CreateStream(&stream);
  if (SUCCEEDED(hr)) hr = stream->InitializeFromMemory(const_cast<BYTE*>(bytes), static_cast<DWORD>(size));
  if (SUCCEEDED(hr)) hr = f.wic->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
  if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, &frame);
  if (SUCCEEDED(hr)) hr = f.wic->CreateFormatConverter(&converter);
  if (SUCCEEDED(hr))
    hr = converter->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                               WICBitmapPaletteTypeCustom);
  UINT width = 0, height = 0;
  if (SUCCEEDED(hr)) hr = converter->GetSize(&width, &height);
  if (SUCCEEDED(hr) && width > 0 && height > 0 && width <= 32767 && height <= 32767) {
    auto* decoded = new Bitmap;
    decoded->width = static_cast<int>(width);
    decoded->height = static_cast<int>(height);
    decoded->pixels.resize(static_cast<size_t>(width) * height);
    if (SUCCEEDED(converter->CopyPixels(nullptr, width * 4, width * height * 4,
                                        reinterpret_cast<BYTE*>(decoded->pixels.data()))))
      bitmap = decoded;
    else
      delete decoded;
  }
  Release(converter);
  Release(frame);
  Release(decoder);
  Release(stream);
  return bitmap;
}

void DestroyBitmap(Bitmap* bitmap) { delete bitmap; }
int BitmapWidth(const Bitmap* bitmap) { return bitmap ? bitmap->width : 0; }
int BitmapHeight(const Bitmap* bitmap) { return bitmap ? bitmap->height : 0; }

std::uint32_t BitmapPixel(const Bitmap* bitmap, int x, int y) {
  if (bitmap == nullptr || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return 0;
  return bitmap->pixels[static_cast<size_t>(y) * static_cast<size_t>(bitmap->width) + static_cast<size_t>(x)];
}

}  // namespace platform
