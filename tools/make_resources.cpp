// Draws the program's own artwork and writes it to resources/: the empty grand staff
// (102), the logo (103) and the program icon (101) at the usual desktop sizes.
// Clefs are calligraphic strokes: a centre line through control points with a width at
// each point, filled as one outline. Usage: make_resources OUTPUT_DIR [PREVIEW_SCALE]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/path.h"
#include "platform/draw.h"

namespace {

using platform::PathData;
using platform::PathOp;

struct Point {
  double x, y, width;
};

// Catmull-Rom through the points; returns samples with interpolated widths.
std::vector<Point> Spline(const std::vector<Point>& p, int perSegment) {
  std::vector<Point> out;
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    const Point& p0 = p[i == 0 ? 0 : i - 1];
    const Point& p1 = p[i];
    const Point& p2 = p[i + 1];
    const Point& p3 = p[i + 2 < p.size() ? i + 2 : p.size() - 1];
    for (int s = 0; s < perSegment; ++s) {
      const double t = static_cast<double>(s) / perSegment, t2 = t * t, t3 = t2 * t;
      auto f = [&](double a, double b, double c, double d) {
        return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
      };
      const double w = p1.width + (p2.width - p1.width) * (t * t * (3 - 2 * t));
      out.push_back({f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y), w});
    }
  }
  out.push_back(p.back());
  return out;
}

// The outline of a stroke of varying width along the samples, with round ends.
PathData Ribbon(const std::vector<Point>& centre, double scale, double dx, double dy) {
  const std::vector<Point> s = Spline(centre, 24);
  std::vector<double> lx, ly, rx, ry;
  for (size_t i = 0; i < s.size(); ++i) {
    const Point& a = s[i == 0 ? 0 : i - 1];
    const Point& b = s[i + 1 < s.size() ? i + 1 : i];
    double tx = b.x - a.x, ty = b.y - a.y;
    const double len = std::hypot(tx, ty);
    if (len == 0) continue;
    tx /= len;
    ty /= len;
    const double h = s[i].width / 2;
    lx.push_back(s[i].x - ty * h);
    ly.push_back(s[i].y + tx * h);
    rx.push_back(s[i].x + ty * h);
    ry.push_back(s[i].y - tx * h);
  }
  PathData path;
  path.winding = true;
  auto add = [&](PathOp op, double x, double y) {
    path.ops.push_back(op);
    path.values.push_back(static_cast<float>(x * scale + dx));
    path.values.push_back(static_cast<float>(y * scale + dy));
  };
  add(PathOp::Move, lx[0], ly[0]);
  for (size_t i = 1; i < lx.size(); ++i) add(PathOp::Line, lx[i], ly[i]);
  for (size_t i = rx.size(); i-- > 0;) add(PathOp::Line, rx[i], ry[i]);
  path.ops.push_back(PathOp::Close);
  // Round caps at both ends.
  for (const Point& end : {s.front(), s.back()}) {
    const double r = end.width / 2;
    add(PathOp::Move, end.x + r, end.y);
    for (int k = 1; k <= 32; ++k) {
      const double a = 2 * M_PI * k / 32;
      add(PathOp::Line, end.x + r * std::cos(a), end.y + r * std::sin(a));
    }
    path.ops.push_back(PathOp::Close);
  }
  return path;
}

void Disc(platform::DrawTarget* t, double x, double y, double r, double scale, double dx, double dy) {
  platform::FillEllipse(t, static_cast<float>((x - r) * scale + dx), static_cast<float>((y - r) * scale + dy),
                        static_cast<float>(2 * r * scale), static_cast<float>(2 * r * scale), {0, 0, 0, 1});
}

// G clef inside x 8..38, y 9..91; its curl circles the G line (y 60).
const std::vector<Point> kTrebleStroke = {
    {27.0, 57.5, 1.3}, {23.0, 59.0, 1.7}, {21.6, 63.0, 2.3}, {24.6, 66.6, 2.9}, {29.6, 66.0, 3.4},
    {32.6, 61.6, 3.9}, {32.2, 55.6, 3.4}, {27.6, 50.8, 2.1}, {21.0, 50.4, 1.7}, {15.0, 54.0, 3.1},
    {12.0, 60.6, 4.7}, {13.0, 68.0, 4.9}, {17.8, 73.8, 3.9}, {25.0, 76.0, 2.3}, {32.0, 74.0, 2.0},
    {36.4, 67.8, 2.1}, {36.2, 60.0, 2.6}, {33.2, 51.8, 3.6}, {28.8, 44.6, 4.4}, {24.6, 37.6, 4.7},
    {21.8, 30.0, 4.2}, {21.2, 21.8, 3.1}, {23.2, 14.2, 2.1}, {26.8, 10.4, 1.6}, {29.4, 12.6, 1.7},
    {29.4, 19.4, 2.1}, {27.2, 26.6, 2.5}, {25.8, 35.0, 2.6}, {25.6, 48.0, 2.6}, {26.2, 62.0, 2.6},
    {27.0, 76.0, 2.6}, {27.2, 83.0, 2.5}, {25.6, 88.0, 2.1}, {22.4, 89.0, 1.7}};
// F clef inside x 9..39, y 144..183; its head sits on the F line (y 155).
const std::vector<Point> kBassStroke = {
    {13.6, 152.6, 1.2}, {14.4, 148.4, 1.6}, {18.6, 145.2, 1.8}, {24.6, 144.8, 2.4}, {29.4, 147.6, 3.4},
    {31.4, 153.0, 4.2}, {30.4, 160.0, 4.4}, {26.6, 167.4, 3.8}, {20.6, 174.0, 2.8}, {14.6, 178.8, 1.8},
    {10.0, 181.6, 1.0}};

void DrawClefs(platform::DrawTarget* t, double scale) {
  const platform::Transform identity{};
  platform::FillPath(t, Ribbon(kTrebleStroke, scale, 0, 0), identity, {0, 0, 0, 1});
  Disc(t, 21.4, 87.0, 3.4, scale, 0, 0);   // ball of the treble clef's tail
  platform::FillPath(t, Ribbon(kBassStroke, scale, 0, 0), identity, {0, 0, 0, 1});
  Disc(t, 13.6, 154.2, 3.6, scale, 0, 0);  // head of the bass clef on the F line
  Disc(t, 36.6, 150.0, 1.9, scale, 0, 0);  // the two dots around the F line
  Disc(t, 36.6, 160.0, 1.9, scale, 0, 0);
}

void DrawStaffLines(platform::DrawTarget* t, double scale) {
  const double lines[] = {25.5, 37, 48.5, 60, 71.5, 143.5, 155, 166.5, 178, 189.5};
  const double thickness = 1.3;
  for (double y : lines)
    platform::FillRect(t, 0, static_cast<float>((y - thickness / 2) * scale), static_cast<float>(248 * scale),
                       static_cast<float>(thickness * scale), {0, 0, 0, 1});
}

bool Write(platform::DrawTarget* t, const std::string& path) {
  std::string error;
  platform::EndTargetFrame(t);
  if (!platform::SaveTargetPng(t, path, error)) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

bool MakeStaff(const std::string& dir, double scale, const std::string& name) {
  platform::DrawTarget* t = platform::CreateImageTarget(static_cast<int>(248 * scale), static_cast<int>(200 * scale), 96);
  if (t == nullptr) return false;
  platform::BeginTargetFrame(t);
  if (scale != 1) platform::ClearTarget(t, {1, 1, 1, 1});  // previews on white
  DrawStaffLines(t, scale);
  DrawClefs(t, scale);
  const bool ok = Write(t, dir + "/" + name);
  platform::DestroyTarget(t);
  return ok;
}

// The mark: a red rounded square with a white three-note chord on one stem.
void DrawMark(platform::DrawTarget* t, double size) {
  const float fs = static_cast<float>(size / 1024.0);
  platform::FillRoundedRect(t, 40 * fs, 40 * fs, 944 * fs, 944 * fs, 210 * fs, {0.86f, 0.24f, 0.17f, 1});
  const platform::Transform scale{fs, 0, 0, fs, 0, 0};
  platform::PathData heads = veltrano::ParsePath(
      "M585 720C598 757 557 805 494 828C431 851 369 840 355 804C342 767 383 719 446 696C509 673 571 684 585 720ZM585 544C598 581 557 629 494 652C431 675 369 664 355 628C342 591 383 543 446 520C509 497 571 508 585 544ZM585 368C598 405 557 453 494 476C431 499 369 488 355 452C342 415 383 367 446 344C509 321 571 332 585 368Z", veltrano::kFillWinding);
  platform::FillPath(t, heads, scale, {1, 1, 1, 1});
  platform::FillRect(t, 545 * fs, 160 * fs, 44 * fs, 590 * fs, {1, 1, 1, 1});
}

bool MakeMark(const std::string& path, int size) {
  platform::DrawTarget* t = platform::CreateImageTarget(size, size, 96);
  if (t == nullptr) return false;
  platform::BeginTargetFrame(t);
  DrawMark(t, size);
  const bool ok = Write(t, path);
  platform::DestroyTarget(t);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_resources OUTPUT_DIR [PREVIEW_SCALE]\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = MakeStaff(dir, 1, "staff.png") && MakeMark(dir + "/logo.png", 1024);
  for (int size : {16, 24, 32, 48, 64, 128, 256}) ok = ok && MakeMark(dir + "/icon-" + std::to_string(size) + ".png", size);
  if (argc > 2) ok = ok && MakeStaff(dir, std::atof(argv[2]), "staff-preview.png");
  return ok ? 0 : 1;
}
