// DrawContext primitives: record when a recorder is attached, then draw through the backend.
#include "display/draw_context.h"

#include <algorithm>

#include "platform/window.h"

namespace veltrano {
namespace {

// Owns the image target that a frame is drawn into, either standing alone or attached to a window,
// and passes each drawing call on to the platform backend. A context is first given a target by
// InitOffscreen or InitForWindow; drawing then goes between BeginFrame and EndFrame. Failures in
// Resize and EndFrame only set recreateNeeded, and the next BeginFrame of a window context acts on
// it by building a new target. The recorder sees calls in drawing order, so a caller can examine a
// frame without reading pixels.
void Record(DrawContext& c, DrawRecord record) {
  if (c.recorder != nullptr) c.recorder->records.push_back(std::move(record));
}

}  // namespace

// The pointers refer to elements of records, so use them before more drawing appends to it and
// while the recorder lives.
std::vector<const DrawRecord*> DrawRecorder::OfKind(DrawKind kind) const {
  std::vector<const DrawRecord*> found;
  for (const DrawRecord& r : records)
    if (r.kind == kind) found.push_back(&r);
  return found;
}

// Matches the whole string and only Text records, so a glyph or icon recorded under the same name
// is passed over. The first match in drawing order wins; null means none.
const DrawRecord* DrawRecorder::FindText(std::string_view text) const {
  for (const DrawRecord& r : records)
    if (r.kind == DrawKind::Text && r.text == text) return &r;
  return nullptr;
}

DrawContext::~DrawContext() { ReleaseContext(*this); }

bool InitOffscreen(DrawContext& context, int width, int height, float dpi) {
  platform::DestroyTarget(context.target);
  context.target = platform::CreateImageTarget(width, height, dpi);
  // The old target is already gone here, so a failure leaves the context without one and
  // BeginFrame returns false.
  if (context.target == nullptr) return false;
  context.window = nullptr;
  context.pixelWidth = width;
  context.pixelHeight = height;
  context.dpi = static_cast<std::uint32_t>(dpi);
  context.recreateNeeded = false;
  // Counts the targets made, so a changed value shows that the target was replaced. Resize, which
  // keeps the target, leaves it alone.
  ++context.generation;
  return true;
}

void ReleaseContext(DrawContext& context) {
  // The window must let go of the target before it is destroyed, or it would be left holding a
  // dead pointer.
  if (context.window != nullptr) platform::SetWindowTarget(context.window, nullptr);
  platform::DestroyTarget(context.target);
  // Cleared so that the destructor, which also comes here, does not destroy the same target twice.
  context.target = nullptr;
  context.window = nullptr;  // the window may be destroyed next
}

bool InitForWindow(DrawContext& context, platform::Window* window) {
  context.window = window;
  return CreateWindowTarget(context);
}

bool CreateWindowTarget(DrawContext& context) {
  if (context.window == nullptr) return false;
  int width = 0, height = 0;
  platform::ClientSize(context.window, width, height);
  // Checked before anything is torn down: a window with no client area keeps its old target.
  if (width <= 0 || height <= 0) return false;
  platform::SetWindowTarget(context.window, nullptr);
  platform::DestroyTarget(context.target);
  const unsigned dpi = platform::WindowDpi(context.window);
  context.target = platform::CreateImageTarget(width, height, static_cast<float>(dpi));
  // The window is detached and the target null at this point, which makes the next BeginFrame try
  // again.
  if (context.target == nullptr) return false;
  platform::SetWindowTarget(context.window, context.target);
  context.dpi = dpi;
  context.pixelWidth = width;
  context.pixelHeight = height;
  context.recreateNeeded = false;
  ++context.generation;
  return true;
}

void Resize(DrawContext& context) {
  if (context.window == nullptr || context.target == nullptr) return;
  int width = 0, height = 0;
  platform::ClientSize(context.window, width, height);
  if (width <= 0 || height <= 0) return;
  if (width == context.pixelWidth && height == context.pixelHeight) return;
  // The recorded size stays the old one on failure, and the flag has BeginFrame build a new target
  // instead.
  if (!platform::ResizeImageTarget(context.target, width, height)) {
    context.recreateNeeded = true;
    return;
  }
  context.pixelWidth = width;
  context.pixelHeight = height;
}

// False means there is no frame to draw into, for instance while the window's client area is
// empty.
bool BeginFrame(DrawContext& context) {
  if (context.window != nullptr) {
    int width = 0, height = 0;
    platform::ClientSize(context.window, width, height);
    if (width <= 0 || height <= 0) return false;
    // Comparing sizes here also catches a window that changed size without a call to Resize.
    if (context.target == nullptr || context.recreateNeeded || width != context.pixelWidth ||
        height != context.pixelHeight) {
      if (!CreateWindowTarget(context)) return false;
    }
    // Read at each frame, so a new window DPI takes effect without a new target. The target gets
    // the limited scale while context.dpi keeps the window's own: at 144 DPI with a scaleLimit of
    // 1.25, the target is set to 120 and context.dpi stays 144.
    context.dpi = platform::WindowDpi(context.window);
    platform::SetTargetDpi(context.target, 96 * Scale(context));
  }
  if (context.target == nullptr) return false;
  return platform::BeginTargetFrame(context.target);
}

// An offscreen context only reports the failure, since BeginFrame rebuilds targets for windows
// alone.
bool EndFrame(DrawContext& context) {
  if (context.target == nullptr) return false;
  const bool ok = platform::EndTargetFrame(context.target);
  // A target that failed is rebuilt at the next frame; this frame is lost.
  if (!ok && context.window != nullptr) context.recreateNeeded = true;
  return ok;
}

// Offscreen it is 1 whatever DPI the target was made with. A scaleLimit of zero or less means no
// limit; 144 DPI then gives 1.5.
float Scale(const DrawContext& context) {
  if (context.window == nullptr) return 1.0f;
  const float natural = static_cast<float>(platform::WindowDpi(context.window)) / 96.0f;
  return context.scaleLimit > 0 ? std::min(natural, context.scaleLimit) : natural;
}

void Clear(DrawContext& c, Color color) {
  Record(c, {.kind = DrawKind::Clear, .color = color});
  platform::ClearTarget(c.target, color);
}

void FillRect(DrawContext& c, float x, float y, float w, float h, Color color) {
  Record(c, {.kind = DrawKind::Rect, .x = x, .y = y, .w = w, .h = h, .color = color});
  platform::FillRect(c.target, x, y, w, h, color);
}

void FillRoundedRect(DrawContext& c, float x, float y, float w, float h, float radius, Color color) {
  // The corner radius travels in the record's size field, which holds the font size for text.
  Record(c, {.kind = DrawKind::RoundRect, .x = x, .y = y, .w = w, .h = h, .color = color, .size = radius});
  platform::FillRoundedRect(c.target, x, y, w, h, radius, color);
}

void StrokeRoundedRect(DrawContext& c, float x, float y, float w, float h, float radius, Color color,
                       float strokeWidth) {
  Record(c, {.kind = DrawKind::StrokeRoundRect, .x = x, .y = y, .w = w, .h = h, .color = color, .size = radius,
             .strokeWidth = strokeWidth});
  platform::StrokeRoundedRect(c.target, x, y, w, h, radius, color, strokeWidth);
}

void FillEllipse(DrawContext& c, float x, float y, float w, float h, Color color) {
  Record(c, {.kind = DrawKind::Ellipse, .x = x, .y = y, .w = w, .h = h, .color = color});
  platform::FillEllipse(c.target, x, y, w, h, color);
}

void DrawLine(DrawContext& c, float x0, float y0, float x1, float y1, Color color, float strokeWidth) {
  // For a line, w and h hold the end point, not an extent.
  Record(c, {.kind = DrawKind::Line, .x = x0, .y = y0, .w = x1, .h = y1, .color = color, .strokeWidth = strokeWidth});
  platform::DrawLine(c.target, x0, y0, x1, y1, color, strokeWidth);
}

void PushClip(DrawContext& c, float x0, float y0, float x1, float y1) {
  // As with lines, w and h are the far corner: a clip from 10,10 to 50,30 is recorded with w 50
  // and h 30.
  Record(c, {.kind = DrawKind::Clip, .x = x0, .y = y0, .w = x1, .h = y1});
  platform::PushClip(c.target, x0, y0, x1, y1);
}

void PopClip(DrawContext& c) {
  Record(c, {.kind = DrawKind::Unclip});
  platform::PopClip(c.target);
}

void DrawTextAt(DrawContext& c, std::string_view text, float x, float y, float w, float h, float size, Color color,
              int alignment, int weight) {
  if (c.target == nullptr || text.empty()) return;
  // An alignment outside 0 to 2 falls back to 0, and the record shows the corrected value.
  if (alignment < 0 || alignment > 2) alignment = 0;
  // Only what the backend could lay out is listed.
  if (!platform::DrawTextBox(c.target, text, x, y, w, h, size, color, alignment, weight)) return;
  Record(c, {.kind = DrawKind::Text, .x = x, .y = y, .w = w, .h = h, .color = color, .text = std::string(text),
             .size = size, .weight = weight, .alignment = alignment});
}

float MeasureTextWidth(DrawContext& c, std::string_view text, float size, int weight) {
  if (c.target == nullptr || text.empty()) return 0;
  return platform::MeasureTextWidth(c.target, text, size, weight);
}

// The transform alone places the path; name and the x, y, w, h box go only to the recorder, so the
// caller has to keep the box in step with the transform.
void FillPathData(DrawContext& c, const platform::PathData& path, const platform::Transform& transform, Color color,
                  std::string_view name, float x, float y, float w, float h) {
  Record(c, {.kind = DrawKind::Glyph, .x = x, .y = y, .w = w, .h = h, .color = color, .text = std::string(name)});
  platform::FillPath(c.target, path, transform, color);
}

void StrokePathData(DrawContext& c, const platform::PathData& path, const platform::Transform& transform,
                    Color color, float strokeWidth, std::string_view name, float x, float y, float w, float h) {
  Record(c, {.kind = DrawKind::Icon, .x = x, .y = y, .w = w, .h = h, .color = color, .text = std::string(name),
             .strokeWidth = strokeWidth});
  platform::StrokePath(c.target, path, transform, color, strokeWidth);
}

void DrawBitmap(DrawContext& c, const platform::Bitmap* bitmap, float x, float y, float w, float h,
                std::string_view name) {
  // Returns before recording, so a missing bitmap leaves no entry in the list.
  if (bitmap == nullptr || c.target == nullptr) return;
  Record(c, {.kind = DrawKind::Bitmap, .x = x, .y = y, .w = w, .h = h, .text = std::string(name)});
  platform::DrawBitmap(c.target, bitmap, x, y, w, h);
}

// Null when the context has no target, or when the resource is not found or is empty.
BitmapHandle LoadPngResource(DrawContext& context, int id) {
  if (context.target == nullptr) return nullptr;
  const unsigned char* bytes = nullptr;
  std::size_t size = 0;
  if (!platform::FindProgramResource(id, bytes, size) || size == 0) return nullptr;
  return BitmapHandle(platform::DecodePng(bytes, size));
}

bool SavePng(DrawContext& context, const std::string& path, std::string& error) {
  return platform::SaveTargetPng(context.target, path, error);
}

}  // namespace veltrano
