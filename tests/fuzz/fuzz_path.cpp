// ParsePath on arbitrary text: no crash, output bounded by the input's length.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "display/path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const platform::PathData path = veltrano::ParsePath(text, size % 2 ? veltrano::kFillWinding : veltrano::kFillAlternate);
  // Each command letter or number adds at most a few segments (an arc at most four cubics).
  if (path.ops.size() > 4 * size + 4 || path.values.size() > 24 * size + 8) std::abort();
  return 0;
}
