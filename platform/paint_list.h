// A frame's drawing calls as a list, and the parts of the picture that change from one
// frame to the next. A backend whose drawing costs by the pixel keeps the last frame's
// pixels and list, and draws only the boxes where the lists differ (each box cleared and
// drawn again by every call that reaches it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/draw.h"

namespace platform {

// A box of device pixels, left and top inside, right and bottom outside.
struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
  long long Area() const { return Empty() ? 0 : static_cast<long long>(right - left) * (bottom - top); }
  bool operator==(const PixelBox&) const = default;
};

PixelBox Intersection(const PixelBox& a, const PixelBox& b);
PixelBox Union(const PixelBox& a, const PixelBox& b);

enum class PaintKind : std::uint8_t { Clear, Rect, RoundedRect, StrokedRoundedRect, Ellipse, Line, Image, Text, Fill, Stroke };

// One drawing call with everything that decides its pixels. `bounds` holds every pixel it
// can change (already within its clip); `clipped` says whether a clip was pushed.
struct PaintCall {
  PaintKind kind = PaintKind::Clear;
  float numbers[6] = {0, 0, 0, 0, 0, 0};  // the call's box, line ends, radius, stroke width
  Rgba color{0, 0, 0, 0};
  int alignment = 0, weight = 0;
  std::string text;
  PathData path;
  Transform transform;
  std::uint64_t image = 0;         // the serial of the bitmap drawn
  const void* source = nullptr;    // the bitmap itself (not compared: the serial is)
  bool clipped = false;
  float clipRect[4] = {0, 0, 0, 0};  // the clip in DIP: left, top, right, bottom
  PixelBox bounds;
  std::size_t hash = 0;  // of all the above but `bounds`, set by Seal
};

// Computes the call's hash once its fields are set.
void Seal(PaintCall& call);
bool SamePaint(const PaintCall& a, const PaintCall& b);

// The pixel box holding the points under `transform` in DIP, grown by `reach` DIP and by two
// pixels (antialiasing and the rounding of where a bitmap of it is placed), at `scale` device pixels a DIP.
PixelBox BoxAround(const float* xy, std::size_t pointCount, const Transform& transform, float reach, float scale);

// The boxes to draw again when the frame `now` follows `before` on a target of
// width x height pixels: none when the two draw the same, the whole target when there is no
// frame before or when either frame does not start by clearing the whole target (then
// what lies outside the changes may not be the same). The boxes cover every call that one
// list has and the other has not (the calls matched in order between the lists paint the
// rest identically); near boxes are merged, at most `maxBoxes` remain.
std::vector<PixelBox> ChangedBoxes(const std::vector<PaintCall>* before, const std::vector<PaintCall>& now, int width,
                                   int height, std::size_t maxBoxes = 12);

}  // namespace platform
