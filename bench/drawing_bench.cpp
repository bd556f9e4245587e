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

// One paint as the program makes it: the frame built from the notes, then drawn.
void MainViewFrame(benchmark::State& state, std::set<int> notes, const char* key, bool strip, int width, int height) {
  DrawContext context;
  InitOffscreen(context, width, height, 96);
  FrameInput input;
  input.notes = std::move(notes);
  input.key = FindKey(key);
  input.strip = strip;
  ViewResources resources;
  for (auto _ : state) {
    BeginFrame(context);
    Render(BuildFrame(input), resources, context, static_cast<float>(width), static_cast<float>(height));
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

#include "engine/call_counts.h"

namespace veltrano {
namespace {

// What one paint asks of the engine, on a C7 in F: chord analyses, root spellings, note
// spellings and key lookups per frame (the counters, not the time, are the figures).
void PaintCounts(benchmark::State& state, bool strip, int width, int height) {
  DrawContext context;
  InitOffscreen(context, width, height, 96);
  FrameInput input;
  input.notes = {48, 52, 55, 58};
  input.key = FindKey("F");  // where the key is chosen: once, not per paint
  input.strip = strip;
  ViewResources resources;
  EngineCallCounts& calls = EngineCalls();
  const long analyses = calls.analyses, roots = calls.rootSpellings, notes = calls.noteSpellings,
             keys = calls.keyLookups;
  for (auto _ : state) {
    BeginFrame(context);
    Render(BuildFrame(input), resources, context, static_cast<float>(width), static_cast<float>(height));
    EndFrame(context);
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["analyses"] = static_cast<double>(calls.analyses - analyses) / frames;
  state.counters["rootSpellings"] = static_cast<double>(calls.rootSpellings - roots) / frames;
  state.counters["noteSpellings"] = static_cast<double>(calls.noteSpellings - notes) / frames;
  state.counters["keyLookups"] = static_cast<double>(calls.keyLookups - keys) / frames;
}

void BM_PaintCountsMainView(benchmark::State& state) { PaintCounts(state, false, 920, 520); }
void BM_PaintCountsNarrowStrip(benchmark::State& state) { PaintCounts(state, true, 1000, 100); }
BENCHMARK(BM_PaintCountsMainView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintCountsNarrowStrip)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veltrano
