// DrawContext: one window's or one image's connection to the drawing backend, with the
// primitives every view uses. Coordinates are DIP. A context may carry a recorder that
// lists every primitive drawn (tests assert geometry against it); drawing still happens.
//
// Index: [Colours] [Recorder] [Context] [Frames] [Primitives] [Bitmaps and resources]
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/theme.h"
#include "platform/draw.h"
#include "platform/resource_ids.h"

namespace platform {
struct Window;
}

namespace veltrano {

// [Colours]
using Color = platform::Rgba;

// [Recorder]
enum class DrawKind { Clear, Rect, RoundRect, StrokeRoundRect, Ellipse, Line, Bitmap, Clip, Unclip, Text, Glyph, Icon };

struct DrawRecord {
  DrawKind kind = DrawKind::Clear;
  float x = 0, y = 0, w = 0, h = 0;  // lines: x, y = start, w, h = end point
  Color color{0, 0, 0, 0};
  std::string text;  // text, or the name of a glyph, icon or bitmap
  float size = 0;    // font size, corner radius or stroke width
  int weight = 0;
  int alignment = 0;
  float strokeWidth = 0;
};

struct DrawRecorder {
  std::vector<DrawRecord> records;
  std::vector<const DrawRecord*> OfKind(DrawKind kind) const;
  const DrawRecord* FindText(std::string_view text) const;
};

// [Context]
struct DrawContext {
  platform::Window* window = nullptr;   // none for an off-screen context
  platform::DrawTarget* target = nullptr;
  std::uint32_t generation = 0;         // grows each time a target is created
  bool recreateNeeded = false;
  std::int32_t pixelWidth = 0;
  std::int32_t pixelHeight = 0;
  std::uint32_t dpi = 0;
  // Above 0: a window too small for its layout at its DPI draws it at no more than this
  // scale, so all of it shows.
  float scaleLimit = 0;
  DrawRecorder* recorder = nullptr;
  Theme theme = Theme::Light;

  DrawContext() = default;
  DrawContext(const DrawContext&) = delete;
  DrawContext& operator=(const DrawContext&) = delete;
  ~DrawContext();
};

// Binds the context to a new image of width x height pixels at `dpi`. False when the
// image cannot be made (the context then has no target).
bool InitOffscreen(DrawContext& context, int width, int height, float dpi);
void ReleaseContext(DrawContext& context);
// Binds the context to a window and creates its target for the client size.
bool InitForWindow(DrawContext& context, platform::Window* window);
bool CreateWindowTarget(DrawContext& context);
// Follows a change of the window's client size.
void Resize(DrawContext& context);

// [Frames]
bool BeginFrame(DrawContext& context);
bool EndFrame(DrawContext& context);
// DIP to pixels: the window's DPI / 96, at most `scaleLimit`; 1 off screen.
float Scale(const DrawContext& context);

// [Primitives]
void Clear(DrawContext& context, Color color);
void FillRect(DrawContext& context, float x, float y, float w, float h, Color color);
void FillRoundedRect(DrawContext& context, float x, float y, float w, float h, float radius, Color color);
void StrokeRoundedRect(DrawContext& context, float x, float y, float w, float h, float radius, Color color,
                       float strokeWidth);
void FillEllipse(DrawContext& context, float x, float y, float w, float h, Color color);
void DrawLine(DrawContext& context, float x0, float y0, float x1, float y1, Color color, float strokeWidth);
void PushClip(DrawContext& context, float x0, float y0, float x1, float y1);
void PopClip(DrawContext& context);
void DrawTextAt(DrawContext& context, std::string_view text, float x, float y, float w, float h, float size,
                Color color, int alignment, int weight);
float MeasureTextWidth(DrawContext& context, std::string_view text, float size, int weight);
// Path fills and strokes with a transform (glyphs and icons); `name` is what the recorder lists.
void FillPathData(DrawContext& context, const platform::PathData& path, const platform::Transform& transform,
                  Color color, std::string_view name, float x, float y, float w, float h);
void StrokePathData(DrawContext& context, const platform::PathData& path, const platform::Transform& transform,
                    Color color, float strokeWidth, std::string_view name, float x, float y, float w, float h);

// [Bitmaps and resources]
struct BitmapDeleter {
  void operator()(platform::Bitmap* bitmap) const { platform::DestroyBitmap(bitmap); }
};
using BitmapHandle = std::unique_ptr<platform::Bitmap, BitmapDeleter>;

inline constexpr int kResourceIcon = VELTRANO_RESOURCE_ICON;
inline constexpr int kResourceStaff = VELTRANO_RESOURCE_STAFF;
inline constexpr int kResourceLogo = VELTRANO_RESOURCE_LOGO;

void DrawBitmap(DrawContext& context, const platform::Bitmap* bitmap, float x, float y, float w, float h,
                std::string_view name = "bitmap");
// The PNG resource `id` as a bitmap for this context; none without a target or resource.
BitmapHandle LoadPngResource(DrawContext& context, int id);
// Saves an off-screen context's image; on failure `error` says why and no file is left.
bool SavePng(DrawContext& context, const std::string& path, std::string& error);

}  // namespace veltrano
