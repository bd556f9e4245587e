// Drawing benchmarks: off-screen frames of the pictures the program paints.
#include <benchmark/benchmark.h>

#include "display/draw_context.h"
#include "input/typing_window.h"

namespace veltrano {
namespace {

void BM_TypingWindowFrame(benchmark::State& state) {
  DrawContext context;
  InitOffscreen(context, 608, 198, 96);
  TypingKeyboard keyboard;
  const std::set<int> notes = {60, 64, 67, 71};
  for (auto _ : state) {
    BeginFrame(context);
    DrawTypingWindow(keyboard, context, 608, 198, notes, false);
    EndFrame(context);
  }
}
BENCHMARK(BM_TypingWindowFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veltrano
