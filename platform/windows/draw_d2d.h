// The Direct2D drawing backend's shared parts: the target and bitmap records, the
// factories, the caches, and what its files (draw_d2d.cpp, draw_d2d_text.cpp,
// draw_d2d_png.cpp) give each other.
#pragma once

#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw.h"
#include "platform/paint_list.h"

namespace platform {

struct DrawTarget {
  IWICBitmap* bitmap = nullptr;
  ID2D1RenderTarget* rt = nullptr;
  // One brush of the render target, given each call's colour: a brush made per call is
  // what a paint spends much of its time on under some Direct2D implementations.
  ID2D1SolidColorBrush* brush = nullptr;
  // Opaque fills of one colour that come one after another, kept as one winding path in
  // DIP and filled as one geometry when the run ends (each fill is one draw call, and a
  // draw call is what costs under some Direct2D implementations). Solid figures run
  // clockwise, holes the other way, so the union is what the fills one by one paint.
  struct Batch {
    bool active = false;
    Rgba color{0, 0, 0, 0};
    PathData path;
  } batch;
  // This frame's calls as they come, with the clips pushed (in DIP), and the calls of the
  // last frame drawn, whose pixels the bitmap holds.
  std::vector<PaintCall> calls;
  std::vector<std::array<float, 4>> clips;
  std::vector<PaintCall> shown;
  bool hasShown = false;
  std::vector<ID2D1Bitmap*> images;  // the pictures this frame's calls draw, held until it is drawn
  int width = 0, height = 0;
  float dpi = 96;
  int clipDepth = 0;
  bool inFrame = false;   // between BeginTargetFrame and EndTargetFrame: calls are listed
  bool drawing = false;   // while the listed calls are drawn
};

struct Bitmap {
  std::uint64_t serial = 0;  // tells bitmaps apart in the paint lists, whatever their address
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // premultiplied 0xAARRGGBB, row by row
};

namespace d2d {

template <typename T>
void Release(T*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

// The process's factories, made on first use.
struct Factories {
  ID2D1Factory* d2d = nullptr;
  IDWriteFactory* write = nullptr;
  IWICImagingFactory* wic = nullptr;
  std::wstring latinFamily;    // the first installed of kLatinFamilies
  std::wstring chineseFamily;  // the first installed of kChineseFamilies
};

Factories& Get();

// Text formats and layouts are kept between paints (a paint draws mostly the texts of
// the last one): each cache holds the most recently used, up to a bound, on the thread
// that draws (the main thread).
template <typename Key, typename Value>
class RecentCache {
 public:
  explicit RecentCache(size_t bound) : bound_(bound) {}
  RecentCache(const RecentCache&) = delete;
  RecentCache& operator=(const RecentCache&) = delete;
  ~RecentCache() { Clear(); }
  // The kept value (with a reference for the caller), or null.
  Value* Find(const Key& key) {
    const auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, found->second);
    found->second->second->AddRef();
    return found->second->second;
  }
  // Keeps `value` (taking a reference of its own).
  void Keep(const Key& key, Value* value) {
    if (value == nullptr || index_.count(key) != 0) return;
    value->AddRef();
    order_.emplace_front(key, value);
    index_[key] = order_.begin();
    while (order_.size() > bound_) {
      order_.back().second->Release();
      index_.erase(order_.back().first);
      order_.pop_back();
    }
  }
  void Clear() {
    for (auto& [key, value] : order_) value->Release();
    order_.clear();
    index_.clear();
  }

 private:
  size_t bound_;
  std::list<std::pair<Key, Value*>> order_;
  std::map<Key, typename std::list<std::pair<Key, Value*>>::iterator> index_;
};

// True while the listed calls are drawn; a frame's calls only list.
bool Ready(DrawTarget* t);
bool Listing(DrawTarget* t);
D2D1_COLOR_F ColorOf(Rgba c);
// The target's brush in `color`, with a reference for the caller to release.
ID2D1SolidColorBrush* Brush(DrawTarget* t, Rgba color);
// Fills the batch of opaque fills waiting (draw_d2d.cpp).
void Flush(DrawTarget* t);

// Text (draw_d2d_text.cpp). Where a text lies: its layout, and the box of its pixels.
struct TextPlace {
  IDWriteTextLayout* layout = nullptr;
  std::wstring text;
  float width = 0, scale = 1;
  float px = 0, py = 0;        // the origin's whole device pixel
  int fx = 0, fy = 0;          // and the 64ths within it
  float bx = 0, by = 0, bw = 0, bh = 0;  // the bitmap's box, from the origin's pixel
};
// Lays a text out for a box `w` DIP wide at (x, y); false when it cannot be laid out.
bool PlaceText(DrawTarget* target, std::string_view utf8, float x, float y, float w, float size, int weight,
               int alignment, TextPlace& place);
// Draws a listed text: its bitmap, made once per target, or the layout itself.
void PaintText(DrawTarget* target, const PaintCall& call);
// Forgets the texts drawn on the target's render target.
void ForgetTexts(const DrawTarget* t);

}  // namespace d2d
}  // namespace platform
