/*
 * Decodes a PNG file into a bitmap, left null when the file reads as empty, and finds the box
 * around its ink.
 */
#include "tests/support/png.h"

#include "tests/support/process.h"

namespace veltrano::test {

Png::Png(const std::string& path) {
  const std::string bytes = ReadFile(path);
  if (!bytes.empty()) bitmap = platform::DecodePng(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

bool Png::InkBox(std::uint32_t background, int& x0, int& y0, int& x1, int& y1) const {
  // The box starts inside out, so the first differing pixel sets all four edges.
  x0 = y0 = 1 << 30;
  x1 = y1 = -1;
  for (int y = 0; y < Height(); ++y)
    for (int x = 0; x < Width(); ++x)
      if (At(x, y) != background) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  return x1 >= 0;
}

}  // namespace veltrano::test
