// How often the engine's costly steps ran: chord analyses, root spellings, note spellings
// and key lookups. The counting benchmark reads them to show what one paint asks of the
// engine; counting costs one relaxed atomic add per step.
#pragma once

#include <atomic>

namespace veltrano {

struct EngineCallCounts {
  std::atomic<long> analyses{0};
  std::atomic<long> rootSpellings{0};
  std::atomic<long> noteSpellings{0};
  std::atomic<long> keyLookups{0};
};

EngineCallCounts& EngineCalls();

inline void CountCall(std::atomic<long>& counter) { counter.fetch_add(1, std::memory_order_relaxed); }

}  // namespace veltrano
