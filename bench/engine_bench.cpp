// Engine benchmarks: one chord analysis, and the texts one repaint computes.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/chord_analysis.h"
#include "engine/chord_display.h"
#include "engine/note_names.h"

namespace veltrano {
namespace {

// All 4,095 non-empty pitch-class sets, voiced upward from note 60.
const std::vector<std::vector<int>>& Corpus() {
  // Built on the first call and shared by both benchmarks, which get a reference and no copy.
  static const std::vector<std::vector<int>> corpus = [] {
    std::vector<std::vector<int>> sets;
    // Each bit of the mask stands for one pitch class: 145 is 1 + 16 + 128, bits 0, 4 and 7, and
    // gives notes 60, 64 and 67. Starting at 1 leaves out the empty set.
    for (unsigned mask = 1; mask < 4096; ++mask) {
      std::vector<int> notes;
      for (int pc = 0; pc < 12; ++pc)
        if (mask & (1u << pc)) notes.push_back(60 + pc);
      sets.push_back(std::move(notes));
    }
    return sets;
  }();
  return corpus;
}

void BM_AnalyzeChord(benchmark::State& state) {
  // Fetched before the timed loop, so building the sets is not measured.
  const auto& corpus = Corpus();
  size_t i = 0;
  for (auto _ : state) {
    auto result = AnalyzeChord(std::span<const int>(corpus[i]));
    // Keeps the compiler from dropping an analysis whose result nobody reads.
    benchmark::DoNotOptimize(result);
    if (++i == corpus.size()) i = 0;
  }
}
BENCHMARK(BM_AnalyzeChord);

void BM_RepaintTexts(benchmark::State& state) {
  const auto& corpus = Corpus();
  const char* keys[] = {"Eb", "C", "F#m", "Db", "A"};
  size_t i = 0;
  for (auto _ : state) {
    // The key follows the index, so a set meets the same key on every round: set 7 has 7 % 5 = 2,
    // F#m.
    const char* key = keys[i % 5];
    // One analysis serves the symbol, the alternates and every note name of the pass.
    const auto chord = AnalyzeChord(std::span<const int>(corpus[i]));
    std::string symbol = DisplaySymbol(*chord, key);
    std::vector<std::string> alternates = DisplayAlternates(*chord, key);
    benchmark::DoNotOptimize(symbol);
    benchmark::DoNotOptimize(alternates);
    for (int note : corpus[i]) {
      std::string name = SpellChordNote(PitchClass(note), key, *chord);
      benchmark::DoNotOptimize(name);
    }
    if (++i == corpus.size()) i = 0;
  }
}
BENCHMARK(BM_RepaintTexts);

}  // namespace
}  // namespace veltrano


