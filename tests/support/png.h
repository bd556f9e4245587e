// Test helper: decode a PNG file and read its pixels (premultiplied 0xAARRGGBB).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/draw.h"

namespace veltrano::test {

struct Png {
  platform::Bitmap* bitmap = nullptr;
  explicit Png(const std::string& path);
  ~Png() { platform::DestroyBitmap(bitmap); }
  Png(const Png&) = delete;
  Png& operator=(const Png&) = delete;
  explicit operator bool() const { return bitmap != nullptr; }
  int Width() const { return platform::BitmapWidth(bitmap); }
  int Height() const { return platform::BitmapHeight(bitmap); }
  std::uint32_t At(int x, int y) const { return platform::BitmapPixel(bitmap, x, y); }
  // Bounding box of pixels that differ from `background`; false when there are none.
  bool InkBox(std::uint32_t background, int& x0, int& y0, int& x1, int& y1) const;
};

}  // namespace veltrano::test
