// Drawing benchmarks: off-screen frames of the pictures the program paints.
#include <benchmark/benchmark.h>

#include "display/draw_context.h"
#include "display/typing_view.h"

namespace veltrano {
namespace {

void BM_TypingWindowFrame(benchmark::State& state) {
  DrawContext context;
  InitOffscreen(context, 608, 198, 96);
  TypingView view;
  view.notes = {60, 64, 67, 71};
  for (auto _ : state) {
    BeginFrame(context);
    DrawTypingWindow(view, context, 608, 198);
    EndFrame(context);
  }
}
BENCHMARK(BM_TypingWindowFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veltrano

#include "display/main_view.h"
#include "display/strip_view.h"

namespace veltrano {
namespace {

void MainViewFrame(benchmark::State& state, std::set<int> notes, const char* key, bool strip, int width, int height) {
  DrawContext context;
  InitOffscreen(context, width, height, 96);
  MainView view;
  view.notes = std::move(notes);
  view.keyId = key;
  view.strip = strip;
  if (strip) ComputeStripLayout(view, static_cast<float>(width));
  for (auto _ : state) {
    BeginFrame(context);
    Render(view, context, static_cast<float>(width), static_cast<float>(height));
    EndFrame(context);
  }
}

void BM_MainViewFrameChord(benchmark::State& state) { MainViewFrame(state, {50, 60, 63, 67, 70}, "Eb", false, 920, 520); }
void BM_MainViewFrameEmpty(benchmark::State& state) { MainViewFrame(state, {}, "", false, 920, 520); }
void BM_StripFrame(benchmark::State& state) { MainViewFrame(state, {50, 60, 63, 67, 70}, "Eb", true, 1920, 100); }
BENCHMARK(BM_MainViewFrameChord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MainViewFrameEmpty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StripFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veltrano
