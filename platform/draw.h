// 2-D drawing backend: a target surface with rectangles, ellipses, lines, bitmaps, text,
// and filled or stroked paths in a neutral form. Coordinates are DIP; the target maps
// them to pixels with its DPI. Every call does nothing on a null target.
// A backend provides every function below but FindProgramResource, which the build
// generates from resources/ (or, on a system with resource scripts, the backend reads).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DrawTarget;  // backend state of one window or image
struct Bitmap;      // a decoded picture usable on any target

struct Rgba {
  float r, g, b, a;
};

// Backend-neutral path: Move (2 values), Line (2), Cubic (6), Close (0).
enum class PathOp : std::uint8_t { Move, Line, Cubic, Close };
struct PathData {
  bool winding = true;  // false: even-odd (alternate)
  std::vector<PathOp> ops;
  std::vector<float> values;
};

// 2x3 affine transform: x' = xx*x + xy*y + x0, y' = yx*x + yy*y + y0.
struct Transform {
  float xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
};

// An image target of width x height pixels at `dpi`, transparent black. Null when the
// size cannot be allocated (zero, negative or beyond the backend's limits).
DrawTarget* CreateImageTarget(int width, int height, float dpi);
void DestroyTarget(DrawTarget* target);
// Gives an image target a new size (its content is lost); false when it cannot be made.
bool ResizeImageTarget(DrawTarget* target, int width, int height);
void SetTargetDpi(DrawTarget* target, float dpi);
bool BeginTargetFrame(DrawTarget* target);
// False when drawing failed; the frame is lost.
bool EndTargetFrame(DrawTarget* target);
// Writes the image as PNG; on failure no file is left and `error` says why.
bool SaveTargetPng(DrawTarget* target, const std::string& path, std::string& error);
// Premultiplied 0xAARRGGBB pixel at (x, y) of an image target, 0 outside.
std::uint32_t TargetPixel(DrawTarget* target, int x, int y);
// Lends the pixels of an image target (premultiplied BGRA, top row first, `stride` bytes a
// row) to `use` while they are locked; false outside a finished frame.
bool WithTargetPixels(DrawTarget* target, void (*use)(int width, int height, unsigned stride, const void* pixels, void* user),
                      void* user);

void ClearTarget(DrawTarget* target, Rgba color);
void FillRect(DrawTarget* target, float x, float y, float w, float h, Rgba color);
void FillRoundedRect(DrawTarget* target, float x, float y, float w, float h, float radius, Rgba color);
void StrokeRoundedRect(DrawTarget* target, float x, float y, float w, float h, float radius, Rgba color,
                       float strokeWidth);
void FillEllipse(DrawTarget* target, float x, float y, float w, float h, Rgba color);
void DrawLine(DrawTarget* target, float x0, float y0, float x1, float y1, Rgba color, float strokeWidth);
void DrawBitmap(DrawTarget* target, const Bitmap* bitmap, float x, float y, float w, float h);
void PushClip(DrawTarget* target, float x0, float y0, float x1, float y1);
void PopClip(DrawTarget* target);
// Text in the UI family list, wrapped in the box, top aligned. alignment 0 leading,
// 1 centre, 2 trailing. False when it could not be laid out (nothing drawn).
bool DrawTextBox(DrawTarget* target, std::string_view utf8, float x, float y, float w, float h, float size,
              Rgba color, int alignment, int weight);
// Width of the laid-out text without trailing white space; 0 when it cannot be measured.
float MeasureTextWidth(DrawTarget* target, std::string_view utf8, float size, int weight);
void FillPath(DrawTarget* target, const PathData& path, const Transform& transform, Rgba color);
// Round caps and joins, miter limit 10; width in path units (scaled by the transform).
void StrokePath(DrawTarget* target, const PathData& path, const Transform& transform, Rgba color,
                float strokeWidth);

// Decodes PNG bytes; null when they are not a readable PNG.
Bitmap* DecodePng(const unsigned char* bytes, std::size_t size);
void DestroyBitmap(Bitmap* bitmap);
int BitmapWidth(const Bitmap* bitmap);
int BitmapHeight(const Bitmap* bitmap);
// Premultiplied 0xAARRGGBB pixel of a bitmap, 0 outside.
std::uint32_t BitmapPixel(const Bitmap* bitmap, int x, int y);

// Program resources (PNG bytes embedded in the executable). False when there is no
// resource with that id.
bool FindProgramResource(int id, const unsigned char*& bytes, std::size_t& size);

}  // namespace platform
