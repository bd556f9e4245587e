// The plug-in's audio side in the CLAP host of the tests: one process call for blocks of
// 64 to 4,096 frames with no events and with 1,000 (the framework hands the plug-in at most
// 512 of them per block); and the time the plug-in takes to be made (its chord table).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tests/plugin/clap_host.h"

namespace veltrano {
namespace {

using test::ClapHost;
using test::MidiMessage;

void Process(benchmark::State& state) {
  const auto frames = static_cast<std::uint32_t>(state.range(0));
  const auto count = static_cast<std::uint32_t>(state.range(1));
  ClapHost host;
  std::string error;
  if (!host.Load(VELTRANO_CLAP_PLUGIN, error) || !host.Activate(48000, 4096)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<MidiMessage> in;
  for (std::uint32_t i = 0; i < count; ++i)
    in.push_back({i * frames / (count + 1), {static_cast<std::uint8_t>(i % 2 ? 0x80 : 0x90), static_cast<std::uint8_t>(36 + i % 48), 90}});
  std::vector<MidiMessage> out;
  out.reserve(count + 16);
  for (auto _ : state) {
    out.clear();
    host.Process(frames, in, &out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(Process)->ArgsProduct({{64, 512, 4096}, {0, 1000}})->ArgNames({"frames", "events"})->Unit(benchmark::kMicrosecond);

void Instantiate(benchmark::State& state) {
  for (auto _ : state) {
    ClapHost host;
    std::string error;
    benchmark::DoNotOptimize(host.Load(VELTRANO_CLAP_PLUGIN, error));
  }
}
BENCHMARK(Instantiate)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace veltrano
