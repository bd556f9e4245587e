// Drawing backend on Cairo image surfaces with Pango text. Each target keeps one cairo
// context and one Pango context for its life; frames push the DIP-to-pixel scale.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/draw.h"
#include "platform/linux/cairo_target.h"

namespace platform {

// Owns the decoded surface and up to two scaled copies; DestroyBitmap releases them all. The cache
// is mutable because drawing takes a const Bitmap, so even drawing changes the object and two
// threads must not draw the same one at once.
struct Bitmap {
  cairo_surface_t* surface = nullptr;
  // Downscaled copies for the pixel sizes it was last drawn at: filtering a large
  // picture down on every frame costs milliseconds.
  struct Scaled {
    int width = 0, height = 0;
    cairo_surface_t* surface = nullptr;
  };
  mutable Scaled scaled[2];
  // Index of the slot ScaledCopy overwrites next. It alternates between 0 and 1, so once both are
  // filled it points at the older copy.
  mutable int nextSlot = 0;
};

namespace {

// "Segoe UI" first as the interface asks; then installed Latin and CJK families.
constexpr const char* kFamilies = "Segoe UI,DejaVu Sans,Noto Sans CJK SC,Noto Sans CJK,WenQuanYi Micro Hei,sans-serif";

void SetColor(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Guards the drawing calls: a null target, or one without a cairo context, turns them into no-ops.
bool Ready(DrawTarget* t) { return t != nullptr && t->cr != nullptr; }

void RoundedRectPath(cairo_t* cr, double x, double y, double w, double h, double r) {
  // The radius is cut to half the shorter side so that the corner arcs cannot overlap: 20 x 8 with
  // radius 6 gets radius 4. A negative radius becomes 0, a plain rectangle.
  r = std::max(0.0, std::min({r, w / 2, h / 2}));
  // Starts without a current point, so no stray line leads to the first arc. The arcs run
  // clockwise from the top right corner, and cairo_arc itself adds the straight edge from the end
  // of the previous one.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Builds the layout for both drawing and measuring, so that measured widths match what is drawn.
// The caller owns the result and releases it with g_object_unref.
PangoLayout* MakeLayout(DrawTarget* t, std::string_view utf8, float size, int weight) {
  PangoLayout* layout = pango_layout_new(t->text);
  if (layout == nullptr) return nullptr;
  PangoFontDescription* font = pango_font_description_from_string(kFamilies);
  // Parsing a description string can read trailing words as style or size, so the family list is
  // set again as a whole and the other fields are set explicitly.
  pango_font_description_set_family(font, kFamilies);
  pango_font_description_set_style(font, PANGO_STYLE_NORMAL);
  pango_font_description_set_stretch(font, PANGO_STRETCH_NORMAL);
  pango_font_description_set_weight(font, static_cast<PangoWeight>(std::clamp(weight, 100, 1000)));
  // An absolute size is not converted from points by Pango's own resolution. One unit is thus one
  // DIP, which the cairo scale then maps to pixels.
  pango_font_description_set_absolute_size(font, std::max(0.0, static_cast<double>(size)) * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // The length is passed because a string_view need not end in a null.
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  return layout;
}

// Starts from the identity matrix, so repeated calls do not multiply up: at 144 DPI the scale is
// 1.5 however often this runs. The Pango context has to be updated after the matrix changes, or
// text would be laid out for the old scale.
void ApplyFrameScale(DrawTarget* t) {
  cairo_identity_matrix(t->cr);
  const double scale = t->dpi / 96.0;
  cairo_scale(t->cr, scale, scale);
  pango_cairo_update_context(t->cr, t->text);
}

// Replaces the context's current path. `v` walks through the values while the ops say how many
// each step takes. When values run out the path ends there and keeps what came before: Move and
// Line with only 3 values leaves just the Move.
void AppendPath(cairo_t* cr, const PathData& path) {
  cairo_new_path(cr);
  size_t v = 0;
  const size_t count = path.values.size();
  for (PathOp op : path.ops) {
    switch (op) {
      case PathOp::Move:
        if (v + 2 > count) return;
        cairo_move_to(cr, path.values[v], path.values[v + 1]);
        v += 2;
        break;
      case PathOp::Line:
        if (v + 2 > count) return;
        cairo_line_to(cr, path.values[v], path.values[v + 1]);
        v += 2;
        break;
      case PathOp::Cubic:
        if (v + 6 > count) return;
        cairo_curve_to(cr, path.values[v], path.values[v + 1], path.values[v + 2], path.values[v + 3],
                       path.values[v + 4], path.values[v + 5]);
        v += 6;
        break;
      case PathOp::Close:
        cairo_close_path(cr);
        break;
    }
  }
}

// Multiplies the path's transform onto the frame scale; the caller must save and restore around
// it. False for a matrix that cannot be inverted, such as a zero scale: handing that to
// cairo_transform would put the context into an error state that never clears.
bool ApplyTransform(cairo_t* cr, const Transform& m) {
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, m.xx, m.yx, m.xy, m.yy, m.x0, m.y0);
  if (cairo_matrix_invert(&matrix) != CAIRO_STATUS_SUCCESS) return false;  // degenerate
  // The inversion test overwrote the matrix, so it is built again.
  cairo_matrix_init(&matrix, m.xx, m.yx, m.xy, m.yy, m.x0, m.y0);
  cairo_transform(cr, &matrix);
  return true;
}

// Feeds cairo's PNG reader from memory. The closure is a pointer and the bytes left; a request for
// more than is left is an error, which makes a truncated PNG fail to decode.
cairo_status_t ReadBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* cursor = static_cast<std::pair<const unsigned char*, size_t>*>(closure);
  if (cursor->second < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, cursor->first, length);
  cursor->first += length;
  cursor->second -= length;
  return CAIRO_STATUS_SUCCESS;
}

std::uint32_t PixelOf(cairo_surface_t* surface, int x, int y) {
  if (surface == nullptr || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return 0;
  // Pending drawing must reach the memory before it is read directly.
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  if (x < 0 || y < 0 || x >= w || y >= h) return 0;
  const unsigned char* row = cairo_image_surface_get_data(surface) + static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(surface);
  // Rows are `stride` bytes apart and a pixel is 4 bytes in native byte order, so copying it into
  // an integer gives 0xAARRGGBB.
  std::uint32_t pixel;
  std::memcpy(&pixel, row + 4 * x, 4);
  return pixel;
}

}  // namespace

DrawTarget* CreateImageTarget(int width, int height, float dpi) {
  // 32767 is the largest side accepted; nothing is allocated for sizes outside the range.
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    // Cairo reports failure through an error object rather than null, and that object is released
    // like a real one.
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return nullptr;
  }
  auto* target = new DrawTarget;
  target->surface = surface;
  target->cr = cr;
  target->dpi = dpi > 0 ? dpi : 96;
  target->text = pango_cairo_create_context(cr);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  // Without hinting, glyph advances are not rounded to whole pixels, so text widths in DIP stay in
  // proportion when the DPI changes.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(target->text, options);
  cairo_font_options_destroy(options);
  ApplyFrameScale(target);
  return target;
}

bool ResizeImageTarget(DrawTarget* target, int width, int height) {
  if (target == nullptr) return false;
  // The new target is made first, so a failure leaves the old one and its picture untouched. On
  // success the record is overwritten in place and the caller's pointer stays valid; the old clips
  // and any open frame are gone.
  DrawTarget* fresh = CreateImageTarget(width, height, target->dpi);
  if (fresh == nullptr) return false;
  if (target->text) g_object_unref(target->text);
  if (target->cr) cairo_destroy(target->cr);
  if (target->surface) cairo_surface_destroy(target->surface);
  *target = *fresh;
  // Frees the record alone; its surface and contexts now belong to `target`.
  delete fresh;
  return true;
}

void DestroyTarget(DrawTarget* target) {
  if (target == nullptr) return;
  if (target->text) g_object_unref(target->text);
  if (target->cr) cairo_destroy(target->cr);
  if (target->surface) cairo_surface_destroy(target->surface);
  delete target;
}

void SetTargetDpi(DrawTarget* target, float dpi) {
  if (target == nullptr || dpi <= 0) return;
  target->dpi = dpi;
  if (target->cr) ApplyFrameScale(target);
}

bool BeginTargetFrame(DrawTarget* target) {
  if (!Ready(target)) return false;
  target->inFrame = true;
  target->clipDepth = 0;
  ApplyFrameScale(target);
  return true;
}

bool EndTargetFrame(DrawTarget* target) {
  // Clips still open are closed here so they cannot reach into the next frame. Cairo keeps the
  // first error of a context, so the one status check at the end covers every drawing call before
  // it.
  if (!Ready(target)) return false;
  while (target->clipDepth > 0) PopClip(target);
  target->inFrame = false;
  cairo_surface_flush(target->surface);
  return cairo_status(target->cr) == CAIRO_STATUS_SUCCESS;
}

bool SaveTargetPng(DrawTarget* target, const std::string& path, std::string& error) {
  if (!Ready(target)) {
    error = "no image to save";
    return false;
  }
  cairo_surface_flush(target->surface);
  // Write beside the destination, then rename, so a failure leaves no partial file.
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  // "x" refuses a file that already exists instead of overwriting it.
  std::FILE* file = std::fopen(temporary.c_str(), "wbx");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  // Cairo passes on only a general write error, so the errno of the failed write is kept here for
  // the message.
  struct Sink {
    std::FILE* file;
    int error;
  } sink{file, 0};
  const cairo_status_t status = cairo_surface_write_to_png_stream(
      target->surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<Sink*>(closure);
        if (std::fwrite(data, 1, length, out->file) != length) {
          out->error = errno;
          return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
      },
      &sink);
  // Buffered bytes may fail only when flushed or closed, for instance on a full disk. Both are
  // checked before the rename, and the first errno is the one reported.
  if (std::fflush(file) != 0 && sink.error == 0) sink.error = errno;
  const bool closed = std::fclose(file) == 0;
  if (!closed && sink.error == 0) sink.error = errno;
  if (status != CAIRO_STATUS_SUCCESS || sink.error != 0 || !closed) {
    std::remove(temporary.c_str());
    error = sink.error != 0 ? std::strerror(sink.error) : cairo_status_to_string(status);
    return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

std::uint32_t TargetPixel(DrawTarget* target, int x, int y) { return target ? PixelOf(target->surface, x, y) : 0; }

bool WithTargetPixels(DrawTarget* target, void (*use)(int width, int height, unsigned stride, const void* pixels, void* user),
                      void* user) {
  // Refused between BeginTargetFrame and EndTargetFrame, when the picture is unfinished. The
  // pixels are borrowed: `use` must not keep the pointer, since a resize or DestroyTarget frees
  // them.
  if (target == nullptr || target->inFrame || target->surface == nullptr ||
      cairo_surface_get_type(target->surface) != CAIRO_SURFACE_TYPE_IMAGE)
    return false;
  cairo_surface_flush(target->surface);
  const unsigned char* data = cairo_image_surface_get_data(target->surface);
  if (data == nullptr) return false;
  use(cairo_image_surface_get_width(target->surface), cairo_image_surface_get_height(target->surface),
      static_cast<unsigned>(cairo_image_surface_get_stride(target->surface)), data, user);
  return true;
}

void ClearTarget(DrawTarget* target, Rgba color) {
  if (!Ready(target)) return;
  cairo_save(target->cr);
  // SOURCE replaces the pixels, alpha included; the default operator would blend a translucent
  // colour over the old picture. An open clip still limits the area.
  cairo_set_operator(target->cr, CAIRO_OPERATOR_SOURCE);
  SetColor(target->cr, color);
  cairo_paint(target->cr);
  cairo_restore(target->cr);
}

void FillRect(DrawTarget* target, float x, float y, float w, float h, Rgba color) {
  if (!Ready(target)) return;
  cairo_new_path(target->cr);
  cairo_rectangle(target->cr, x, y, w, h);
  SetColor(target->cr, color);
  cairo_fill(target->cr);
}

void FillRoundedRect(DrawTarget* target, float x, float y, float w, float h, float radius, Rgba color) {
  if (!Ready(target) || w <= 0 || h <= 0) return;
  cairo_new_path(target->cr);
  RoundedRectPath(target->cr, x, y, w, h, radius);
  SetColor(target->cr, color);
  cairo_fill(target->cr);
}

void StrokeRoundedRect(DrawTarget* target, float x, float y, float w, float h, float radius, Rgba color,
                       float strokeWidth) {
  if (!Ready(target) || w <= 0 || h <= 0) return;
  cairo_new_path(target->cr);
  RoundedRectPath(target->cr, x, y, w, h, radius);
  SetColor(target->cr, color);
  cairo_set_line_width(target->cr, strokeWidth);
  cairo_stroke(target->cr);
}

void FillEllipse(DrawTarget* target, float x, float y, float w, float h, Rgba color) {
  if (!Ready(target) || w <= 0 || h <= 0) return;
  cairo_t* cr = target->cr;
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_translate(cr, x + w / 2.0, y + h / 2.0);
  cairo_scale(cr, w / 2.0, h / 2.0);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // The unit circle is scaled into the box, then the matrix is restored before filling.
  // cairo_restore keeps the path but would undo a colour set earlier, so SetColor follows it.
  cairo_restore(cr);
  SetColor(cr, color);
  cairo_fill(cr);
}

void DrawLine(DrawTarget* target, float x0, float y0, float x1, float y1, Rgba color, float strokeWidth) {
  if (!Ready(target)) return;
  cairo_t* cr = target->cr;
  cairo_new_path(cr);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  SetColor(cr, color);
  cairo_set_line_width(cr, strokeWidth);
  // Butt caps end the line exactly at its end points.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_stroke(cr);
}

namespace {

// A copy of the bitmap filtered down to width x height pixels, made once per size.
cairo_surface_t* ScaledCopy(const Bitmap* bitmap, int width, int height) {
  // A hit needs the exact pixel size. The returned surface stays owned by the bitmap and lasts
  // until its slot is reused, so callers use it at once and do not release it.
  for (const Bitmap::Scaled& s : bitmap->scaled)
    if (s.surface && s.width == width && s.height == height) return s.surface;
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(copy);
    return nullptr;
  }
  cairo_t* cr = cairo_create(copy);
  cairo_scale(cr, static_cast<double>(width) / cairo_image_surface_get_width(bitmap->surface),
              static_cast<double>(height) / cairo_image_surface_get_height(bitmap->surface));
  cairo_set_source_surface(cr, bitmap->surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  Bitmap::Scaled& slot = bitmap->scaled[bitmap->nextSlot];
  bitmap->nextSlot = (bitmap->nextSlot + 1) % 2;
  if (slot.surface) cairo_surface_destroy(slot.surface);
  slot = {width, height, copy};
  return copy;
}

}  // namespace

void DrawBitmap(DrawTarget* target, const Bitmap* bitmap, float x, float y, float w, float h) {
  if (!Ready(target) || bitmap == nullptr || bitmap->surface == nullptr || w <= 0 || h <= 0) return;
  const int bw = cairo_image_surface_get_width(bitmap->surface);
  const int bh = cairo_image_surface_get_height(bitmap->surface);
  if (bw <= 0 || bh <= 0) return;
  cairo_t* cr = target->cr;
  const double scale = target->dpi / 96.0;
  const int pw = static_cast<int>(std::lround(w * scale));
  const int ph = static_cast<int>(std::lround(h * scale));
  cairo_surface_t* source = bitmap->surface;
  int sw = bw, sh = bh;
  // A copy is worth making only when both sides shrink to half or less. 40 DIP at 144 DPI is 60
  // pixels, so a picture 200 wide qualifies (120 <= 200) and one 100 wide is drawn directly.
  // Should the copy fail, the original is used.
  if (pw > 0 && ph > 0 && pw * 2 <= bw && ph * 2 <= bh) {
    if (cairo_surface_t* copy = ScaledCopy(bitmap, pw, ph)) source = copy, sw = pw, sh = ph;
  }
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  // Maps source pixels to the box in DIP. With a 60 pixel copy in 40 DIP this is 2/3, which the
  // frame scale of 1.5 turns back into one pixel each.
  cairo_scale(cr, static_cast<double>(w) / sw, static_cast<double>(h) / sh);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_paint(cr);
  cairo_restore(cr);
}

void PushClip(DrawTarget* target, float x0, float y0, float x1, float y1) {
  if (!Ready(target)) return;
  cairo_t* cr = target->cr;
  // A cairo clip can only shrink, so the state is saved for PopClip to bring the wider one back.
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
  // Antialiasing is off for the clip alone, giving it hard pixel edges; drawing inside it is
  // smoothed as usual.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_clip(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  ++target->clipDepth;
}

void PopClip(DrawTarget* target) {
  // A cairo_restore without its save would put the context into a lasting error, so a surplus
  // PopClip is ignored.
  if (!Ready(target) || target->clipDepth == 0) return;
  cairo_restore(target->cr);
  --target->clipDepth;
}

bool DrawTextBox(DrawTarget* target, std::string_view utf8, float x, float y, float w, float h, float size,
              Rgba color, int alignment, int weight) {
  if (!Ready(target) || target->text == nullptr || utf8.empty()) return false;
  // Written as negated comparisons so that NaN is refused too. The height is only checked: lines
  // that run past it are still drawn.
  if (!(w >= 0) || !(h >= 0) || !(size > 0)) return false;
  PangoLayout* layout = MakeLayout(target, utf8, size, weight);
  if (layout == nullptr) return false;
  // The cap keeps the product within an int: 1.0e6 * 1024 is about 1.02e9.
  pango_layout_set_width(layout, static_cast<int>(std::min(w, 1.0e6f) * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout, alignment == 1 ? PANGO_ALIGN_CENTER : alignment == 2 ? PANGO_ALIGN_RIGHT
                                                                                            : PANGO_ALIGN_LEFT);
  cairo_t* cr = target->cr;
  cairo_new_path(cr);
  cairo_move_to(cr, x, y);
  SetColor(cr, color);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  return true;
}

float MeasureTextWidth(DrawTarget* target, std::string_view utf8, float size, int weight) {
  if (!Ready(target) || target->text == nullptr) return 0;
  // Trailing white space is cut by hand because Pango's logical width would count it.
  while (!utf8.empty() && (utf8.back() == ' ' || utf8.back() == '\t' || utf8.back() == '\n' || utf8.back() == '\r'))
    utf8.remove_suffix(1);
  if (utf8.empty() || !(size > 0)) return 0;
  PangoLayout* layout = MakeLayout(target, utf8, size, weight);
  if (layout == nullptr) return 0;
  // The text is laid out 10000 DIP wide, so anything longer wraps and the width of its longest
  // line is returned.
  pango_layout_set_width(layout, 10000 * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return static_cast<float>(logical.width) / PANGO_SCALE;
}

void FillPath(DrawTarget* target, const PathData& path, const Transform& transform, Rgba color) {
  if (!Ready(target) || path.ops.empty()) return;
  cairo_t* cr = target->cr;
  cairo_save(cr);
  if (ApplyTransform(cr, transform)) {
    AppendPath(cr, path);
    cairo_set_fill_rule(cr, path.winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    SetColor(cr, color);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void StrokePath(DrawTarget* target, const PathData& path, const Transform& transform, Rgba color,
                float strokeWidth) {
  if (!Ready(target) || path.ops.empty()) return;
  cairo_t* cr = target->cr;
  cairo_save(cr);
  if (ApplyTransform(cr, transform)) {
    AppendPath(cr, path);
    SetColor(cr, color);
    // The transform is still in force when stroking, so the width scales with it: 2 under a scale
    // of 3 is 6 DIP.
    cairo_set_line_width(cr, strokeWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_miter_limit(cr, 10);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

Bitmap* DecodePng(const unsigned char* bytes, std::size_t size) {
  if (bytes == nullptr || size == 0) return nullptr;
  std::pair<const unsigned char*, size_t> cursor{bytes, size};
  // Decoding finishes within this call, so the caller's bytes and the cursor on the stack are not
  // needed afterwards.
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(ReadBytes, &cursor);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return new Bitmap{surface};
}

void DestroyBitmap(Bitmap* bitmap) {
  if (bitmap == nullptr) return;
  for (const Bitmap::Scaled& scaled : bitmap->scaled)
    if (scaled.surface) cairo_surface_destroy(scaled.surface);
  cairo_surface_destroy(bitmap->surface);
  delete bitmap;
}

int BitmapWidth(const Bitmap* bitmap) { return bitmap ? cairo_image_surface_get_width(bitmap->surface) : 0; }
int BitmapHeight(const Bitmap* bitmap) { return bitmap ? cairo_image_surface_get_height(bitmap->surface) : 0; }
std::uint32_t BitmapPixel(const Bitmap* bitmap, int x, int y) { return bitmap ? PixelOf(bitmap->surface, x, y) : 0; }

}  // namespace platform
