// Paints a second the main window can make: a stream of note changes (a progression of
// chords and the releases between them), each painted as the window paints it: the frame
// built from the notes, drawn, ended, and its pixels read as the copy to the screen reads
// them. Prints the time per paint (median, 90th percentile, worst) and paints per second.
// Built for both systems; under Wine it measures the Direct2D backend as Wine runs it.
// --parts: the cost of each kind of drawing call instead (a frame of many of one kind, less
// an empty frame), to see where a paint's time goes.
// --list: also every call of that paint.
// Usage: paint_rate [CHANGES] [--strip] [--parts | --list]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "display/draw_context.h"
#include "display/main_view.h"
#include "display/strip_view.h"
#include "platform/draw.h"

namespace {

double FrameMs(platform::DrawTarget* target, int repeats, void (*draw)(platform::DrawTarget*, int)) {
  std::vector<double> ms;
  for (int r = 0; r < repeats; ++r) {
    const auto before = std::chrono::steady_clock::now();
    platform::BeginTargetFrame(target);
    platform::ClearTarget(target, {1, 1, 1, 1});
    draw(target, r);
    platform::EndTargetFrame(target);
    platform::TargetPixel(target, 0, 0);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

platform::PathData Disc() {
  // A circle of four cubics, as glyph outlines are made.
  platform::PathData path;
  const float k = 0.5523f;
  path.ops = {platform::PathOp::Move, platform::PathOp::Cubic, platform::PathOp::Cubic, platform::PathOp::Cubic,
              platform::PathOp::Cubic, platform::PathOp::Close};
  path.values = {1, 0, 1, k, k, 1, 0, 1, -k, 1, -1, k, -1, 0, -1, -k, -k, -1, 0, -1, k, -1, 1, -k, 1, 0};
  return path;
}

int Parts(int width, int height) {
  platform::DrawTarget* target = platform::CreateImageTarget(width, height, 96);
  if (target == nullptr) return 1;
  constexpr int kRepeats = 15, kCalls = 100;
  const double empty = FrameMs(target, kRepeats, [](platform::DrawTarget*, int) {});
  std::printf("empty frame (clear, end, read back): %.3f ms\n", empty);
  struct Part {
    const char* name;
    void (*draw)(platform::DrawTarget*, int);
  };
  static const platform::PathData disc = Disc();
  static const platform::PathData rects = [] {
    platform::PathData path;
    for (int i = 0; i < kCalls; ++i) {
      const float x = static_cast<float>(i * 9 % 900);
      path.ops.insert(path.ops.end(), {platform::PathOp::Move, platform::PathOp::Line, platform::PathOp::Line,
                                       platform::PathOp::Line, platform::PathOp::Close});
      path.values.insert(path.values.end(), {x, 10, x + 8, 10, x + 8, 50, x, 50});
    }
    return path;
  }();
  const Part parts[] = {
      {"FillRect", [](platform::DrawTarget* t, int) {
         for (int i = 0; i < kCalls; ++i) platform::FillRect(t, static_cast<float>(i * 9 % 900), 10, 8, 40, {0.2f, 0.3f, 0.4f, 1});
       }},
      {"FillRoundedRect", [](platform::DrawTarget* t, int) {
         for (int i = 0; i < kCalls; ++i) platform::FillRoundedRect(t, static_cast<float>(i * 9 % 900), 60, 8, 40, 3, {0.2f, 0.3f, 0.4f, 1});
       }},
      {"DrawLine 1 DIP", [](platform::DrawTarget* t, int) {
         for (int i = 0; i < kCalls; ++i) platform::DrawLine(t, static_cast<float>(i * 9 % 900), 110, static_cast<float>(i * 9 % 900), 200, {0, 0, 0, 1}, 1);
       }},
      {"DrawTextBox", [](platform::DrawTarget* t, int r) {
         for (int i = 0; i < kCalls; ++i)
           platform::DrawTextBox(t, r % 2 ? "Cmaj7" : "E\u266dm7", static_cast<float>(i * 9 % 800), 210, 120, 40, 18, {0, 0, 0, 1}, 0, 400);
       }},
      {"MeasureTextWidth", [](platform::DrawTarget* t, int r) {
         for (int i = 0; i < kCalls; ++i) platform::MeasureTextWidth(t, r % 2 ? "Cmaj7" : "E\u266dm7", 18, 400);
       }},
      {"FillPath (glyph)", [](platform::DrawTarget* t, int) {
         for (int i = 0; i < kCalls; ++i)
           platform::FillPath(t, disc, {10, 0, 0, 10, static_cast<float>(20 + i * 9 % 880), 300}, {0, 0, 0, 1});
       }},
      {"100 rects as one path", [](platform::DrawTarget* t, int r) {
         if (r >= 0) platform::FillPath(t, rects, {}, {0.2f, 0.3f, 0.4f, 1});
       }},
      {"StrokePath", [](platform::DrawTarget* t, int) {
         for (int i = 0; i < kCalls; ++i)
           platform::StrokePath(t, disc, {10, 0, 0, 10, static_cast<float>(20 + i * 9 % 880), 400}, {0, 0, 0, 1}, 0.15f);
       }},
  };
  for (const Part& part : parts)
    std::printf("%-20s %.3f ms a call\n", part.name, (FrameMs(target, kRepeats, part.draw) - empty) / kCalls);
  platform::DestroyTarget(target);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace veltrano;
  int changes = 600;
  bool strip = false, parts = false, list = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--strip") == 0) strip = true;
    else if (std::strcmp(argv[i], "--parts") == 0) parts = true;
    else if (std::strcmp(argv[i], "--list") == 0) parts = list = true;
    else changes = std::max(1, std::atoi(argv[i]));
  }
  if (parts) {
    // What one paint of a chord draws, by kind.
    DrawContext context;
    InitOffscreen(context, 920, 520, 96);
    DrawRecorder recorder;
    context.recorder = &recorder;
    FrameInput input;
    input.notes = {53, 60, 63, 68};
    input.key = FindKey("Eb");
    ViewResources resources;
    BeginFrame(context);
    Render(BuildFrame(input), resources, context, 920, 520);
    EndFrame(context);
    const char* names[] = {"clear", "rect", "round rect", "stroked round rect", "ellipse", "line", "bitmap",
                           "clip", "unclip", "text", "glyph", "icon"};
    std::printf("one paint of a chord: %zu calls:", recorder.records.size());
    for (int kind = 0; kind <= static_cast<int>(DrawKind::Icon); ++kind) {
      const size_t count = recorder.OfKind(static_cast<DrawKind>(kind)).size();
      if (count > 0) std::printf(" %zu %s", count, names[kind]);
    }
    std::printf("\n");
    if (list)
      for (const DrawRecord& r : recorder.records)
        std::printf("  %-18s #%02x%02x%02x%02x %.1f,%.1f %.1fx%.1f %s\n", names[static_cast<int>(r.kind)],
                    static_cast<int>(r.color.r * 255), static_cast<int>(r.color.g * 255),
                    static_cast<int>(r.color.b * 255), static_cast<int>(r.color.a * 255), r.x, r.y, r.w, r.h,
                    r.text.c_str());
    return Parts(920, 520);
  }
  const int width = strip ? 1920 : 920, height = strip ? 100 : 520;
  DrawContext context;
  if (!InitOffscreen(context, width, height, 96)) {
    std::fprintf(stderr, "paint_rate: no drawing target\n");
    return 1;
  }
  // ii-V-I-vi in E-flat with sevenths, each chord then its release, as a player's hands do.
  const std::vector<std::set<int>> chords = {{53, 60, 63, 68}, {46, 62, 65, 68}, {51, 62, 67, 70}, {48, 60, 63, 67}};
  ViewResources resources;
  FrameInput input;
  input.key = FindKey("Eb");
  input.strip = strip;
  std::vector<double> ms;
  ms.reserve(static_cast<size_t>(changes));
  const auto start = std::chrono::steady_clock::now();
  for (int change = 0; change < changes; ++change) {
    input.notes = change % 2 == 0 ? chords[static_cast<size_t>(change / 2) % chords.size()] : std::set<int>{};
    const auto before = std::chrono::steady_clock::now();
    BeginFrame(context);
    Render(BuildFrame(input), resources, context, static_cast<float>(width), static_cast<float>(height));
    EndFrame(context);
    unsigned sum = 0;
    platform::WithTargetPixels(
        context.target,
        [](int, int h, unsigned stride, const void* pixels, void* user) {
          // The copy to the screen reads every row.
          const auto* bytes = static_cast<const unsigned char*>(pixels);
          for (int y = 0; y < h; ++y) *static_cast<unsigned*>(user) += bytes[static_cast<size_t>(y) * stride];
        },
        &sum);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  auto at = [&](double q) { return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())))]; };
  std::printf("%s %dx%d: %d paints, %.2f ms median, %.2f ms p90, %.2f ms worst, %.0f paints/s\n",
              strip ? "strip" : "main view", width, height, changes, at(0.5), at(0.9), sorted.back(),
              static_cast<double>(changes) / seconds);
  return 0;
}
