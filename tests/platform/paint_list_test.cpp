// Which parts of a picture a backend draws again when one frame follows another.
#include "platform/paint_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::PaintCall;
using platform::PaintKind;
using platform::PixelBox;

// The background call, filling the 100 by 100 target that most tests here use; the default grey of
// 1 is white. Like Rect, it seals the call only after every field is set, and a test that edits a
// copy seals it again before comparing.
PaintCall Clear(float grey = 1) {
  PaintCall call;
  call.kind = PaintKind::Clear;
  call.color = {grey, grey, grey, 1};
  call.bounds = {0, 0, 100, 100};
  platform::Seal(call);
  return call;
}

// Takes a width and a height, while the bounds hold right and bottom edges: Rect(40, 10, 10, 10)
// gets bounds {40, 10, 50, 20}.
PaintCall Rect(int x, int y, int w, int h, float red = 0) {
  PaintCall call;
  call.kind = PaintKind::Rect;
  call.numbers[0] = static_cast<float>(x);
  call.numbers[1] = static_cast<float>(y);
  call.numbers[2] = static_cast<float>(w);
  call.numbers[3] = static_cast<float>(h);
  call.color = {red, 0, 0, 1};
  call.bounds = {x, y, x + w, y + h};
  platform::Seal(call);
  return call;
}

bool Covers(const std::vector<PixelBox>& boxes, const PixelBox& area) {
  // Every pixel of `area` lies in some box.
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      bool in = false;
      // Right and bottom edges lie outside a box, so {40, 10, 50, 20} holds 100 pixels. Each pixel
      // is tried against all boxes because several boxes may cover an area together.
      for (const PixelBox& b : boxes) in = in || (x >= b.left && x < b.right && y >= b.top && y < b.bottom);
      if (!in) return false;
    }
  return true;
}

// Pixels shared by two boxes count twice, so a limit on this sum also catches boxes that overlap
// needlessly.
long long Area(const std::vector<PixelBox>& boxes) {
  long long area = 0;
  for (const PixelBox& b : boxes) area += b.Area();
  return area;
}

TEST(PaintList, WhatIsDrawnAgain) {
  const std::vector<PaintCall> base = {Clear(), Rect(10, 10, 10, 10), Rect(40, 10, 10, 10), Rect(70, 70, 10, 10)};
  const PixelBox all{0, 0, 100, 100};
  struct Case {
    const char* what;
    std::vector<PaintCall> now;
    std::vector<PixelBox> mustCover;
    // For the moved rectangle 300 allows either two boxes of 100 each or one merged box {40, 10,
    // 50, 40}, which is 10 by 30.
    long long mostArea;  // what the boxes may add up to
  };
  const Case cases[] = {
      {"the same calls", base, {}, 0},
      {"one colour changed", {Clear(), Rect(10, 10, 10, 10), Rect(40, 10, 10, 10, 1), Rect(70, 70, 10, 10)}, {{40, 10, 50, 20}}, 100},
      {"one moved: both places", {Clear(), Rect(10, 10, 10, 10), Rect(40, 30, 10, 10), Rect(70, 70, 10, 10)},
       {{40, 10, 50, 20}, {40, 30, 50, 40}}, 300},
      {"one inserted: only it, not what follows",
       {Clear(), Rect(10, 10, 10, 10), Rect(5, 80, 5, 5), Rect(40, 10, 10, 10), Rect(70, 70, 10, 10)}, {{5, 80, 10, 85}}, 25},
      {"one left out", {Clear(), Rect(10, 10, 10, 10), Rect(70, 70, 10, 10)}, {{40, 10, 50, 20}}, 100},
      {"another background", {Clear(0.5f), Rect(10, 10, 10, 10), Rect(40, 10, 10, 10), Rect(70, 70, 10, 10)}, {all}, 10000},
      {"a frame that does not clear first", {Rect(10, 10, 10, 10), Rect(40, 10, 10, 10), Rect(70, 70, 10, 10)}, {all}, 10000},
  };
  for (const Case& c : cases) {
    const std::vector<PixelBox> boxes = platform::ChangedBoxes(&base, c.now, 100, 100);
    // The two checks pull in opposite directions: this one fails when too little is drawn again,
    // the area limit when too much is.
    for (const PixelBox& area : c.mustCover) EXPECT_TRUE(Covers(boxes, area)) << c.what;
    EXPECT_LE(Area(boxes), c.mostArea) << c.what;
    // With no area to cover, the loop above checks nothing, so an unchanged frame needs its own
    // check that no box comes back.
    if (c.mustCover.empty()) EXPECT_TRUE(boxes.empty()) << c.what;
  }
  // Two overlapping calls swapped: where they overlap is drawn again.
  const std::vector<PaintCall> pair = {Clear(), Rect(10, 10, 10, 10), Rect(15, 15, 10, 10, 1)};
  // The squares span 10..20 and 15..25 and differ in colour, so the drawing order decides what
  // shows in 15..20 although both calls are themselves unchanged.
  const std::vector<PaintCall> swapped = {Clear(), Rect(15, 15, 10, 10, 1), Rect(10, 10, 10, 10)};
  EXPECT_TRUE(Covers(platform::ChangedBoxes(&pair, swapped, 100, 100), {15, 15, 20, 20}));
  // No frame before: everything.
  EXPECT_EQ(platform::ChangedBoxes(nullptr, base, 100, 100), std::vector<PixelBox>{all});
}

TEST(PaintList, ClipsAndCallsTellApart) {
  // Copies also take over what sealing left in the original, hence the new Seal after each edit
  // below.
  PaintCall a = Rect(10, 10, 10, 10), b = a;
  b.clipped = true;
  b.clipRect[2] = b.clipRect[3] = 15;
  platform::Seal(b);
  EXPECT_FALSE(platform::SamePaint(a, b));
  PaintCall text = a, other = a;
  text.kind = other.kind = PaintKind::Text;
  text.text = "Cmaj7";
  other.text = "Cmaj9";
  platform::Seal(text);
  platform::Seal(other);
  EXPECT_FALSE(platform::SamePaint(text, other));
  PaintCall path = a, moved = a;
  path.kind = moved.kind = PaintKind::Fill;
  path.path.values = moved.path.values = {0, 0, 1, 1};
  // The path values stay equal and only the transform differs, by a quarter unit, so comparing the
  // values alone would miss the move.
  moved.transform.x0 = 0.25f;
  platform::Seal(path);
  platform::Seal(moved);
  EXPECT_FALSE(platform::SamePaint(path, moved));
  // Guards against a comparison that answers false for everything.
  EXPECT_TRUE(platform::SamePaint(path, path));
}

TEST(PaintList, NearBoxesMergeAndTheirNumberIsBounded) {
  std::vector<PaintCall> before = {Clear()}, now = {Clear()};
  // Two touching changes become one box; 30 changes far apart become at most 12.
  before.push_back(Rect(0, 0, 5, 5));
  // The old square ends at x = 5 where the new one begins. Their union {0, 0, 10, 5} is 50 pixels,
  // exactly the two areas of 25 added up.
  now.push_back(Rect(5, 0, 5, 5));
  EXPECT_EQ(platform::ChangedBoxes(&before, now, 100, 100), (std::vector<PixelBox>{{0, 0, 10, 5}}));
  before = {Clear()};
  now = {Clear()};
  // The column wraps after 16 squares: i = 15 lands at (900, 0) and i = 16 at (0, 60). Neighbours
  // are 58 pixels apart.
  for (int i = 0; i < 30; ++i) now.push_back(Rect(i * 60 % 960, i / 16 * 60, 2, 2));
  const std::vector<PixelBox> boxes = platform::ChangedBoxes(&before, now, 1000, 1000);
  EXPECT_LE(boxes.size(), 12u);
  // Starts at 1 because the Clear call is the same in both frames and need not be drawn again.
  for (size_t i = 1; i < now.size(); ++i) EXPECT_TRUE(Covers(boxes, now[i].bounds));
  // Boxes stay inside the target.
  now = {Clear(), Rect(-20, -20, 30, 30)};
  // The square spans -20..10 on both axes, and only 0..10 lies inside the target.
  EXPECT_EQ(platform::ChangedBoxes(&before, now, 100, 100), (std::vector<PixelBox>{{0, 0, 10, 10}}));
}

TEST(PaintList, BoxAroundTransformedPoints) {
  const float points[] = {0, 0, 1, 1};
  // Scaled by 10 and moved by (5, 5), at two device pixels a DIP: 10..30, grown by 2.
  const PixelBox box = platform::BoxAround(points, 2, platform::Transform{10, 0, 0, 10, 5, 5}, 0, 2);
  EXPECT_EQ(box, (PixelBox{8, 8, 32, 32}));
  // The count decides, not the array: no points give an empty box.
  EXPECT_TRUE(platform::BoxAround(points, 0, {}, 0, 1).Empty());
}

}  // namespace
