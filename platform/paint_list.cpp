/*
 * Compares the recorded drawing calls of two frames and returns the few pixel boxes that must be
 * drawn again. Seal hashes a call once its fields are set; SamePaint tests that hash first, so a
 * call left unsealed, or changed after sealing, can fail to match its equal. ChangedBoxes pairs
 * the equal calls of both lists in order, gathers the bounds of the unpaired ones cut to the
 * target, and merges them down to the allowed number.
 */
#include "platform/paint_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace platform {

PixelBox Intersection(const PixelBox& a, const PixelBox& b) {
  PixelBox r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Disjoint boxes give inverted edges, such as left 20 and right 10; they become the all-zero
  // box, so empty results compare equal.
  return r.Empty() ? PixelBox{} : r;
}

PixelBox Union(const PixelBox& a, const PixelBox& b) {
  // An empty operand is skipped, since its coordinates would stretch the result: {0,0,0,0} with
  // {50,50,60,60} would reach back to the origin.
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

namespace {

void Mix(std::size_t& h, const void* bytes, std::size_t size) {
  // FNV-1a over the bytes: the fields are plain numbers, compared bit for bit.
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
}

// Hashes raw bytes, so T must have no padding: stray bytes there would make equal values hash
// differently.
template <typename T>
void MixValue(std::size_t& h, const T& value) {
  Mix(h, &value, sizeof value);
}

bool SameFloats(const float* a, const float* b, std::size_t count) {
  return count == 0 || std::memcmp(a, b, count * sizeof(float)) == 0;  // an empty list may have no storage
}

}  // namespace

// A new field that decides pixels must go into SamePaint; adding it here as well only lets unequal
// calls be told apart sooner.
void Seal(PaintCall& call) {
  std::size_t h = 14695981039346656037ull;
  MixValue(h, call.kind);
  Mix(h, call.numbers, sizeof call.numbers);
  MixValue(h, call.color);
  MixValue(h, call.alignment);
  MixValue(h, call.weight);
  Mix(h, call.text.data(), call.text.size());
  MixValue(h, call.path.winding);
  Mix(h, call.path.ops.data(), call.path.ops.size());
  Mix(h, call.path.values.data(), call.path.values.size() * sizeof(float));
  MixValue(h, call.transform);
  MixValue(h, call.image);
  MixValue(h, call.clipped);
  if (call.clipped) Mix(h, call.clipRect, sizeof call.clipRect);
  call.hash = h;
}

bool SamePaint(const PaintCall& a, const PaintCall& b) {
  // The colour is read as four adjacent floats and the transform as six, so those structs must
  // keep that layout. Floats compare by bits: 0.0 and -0.0 differ, which costs a redraw at most.
  return a.hash == b.hash && a.kind == b.kind && SameFloats(a.numbers, b.numbers, 6) &&
         SameFloats(&a.color.r, &b.color.r, 4) && a.alignment == b.alignment && a.weight == b.weight &&
         a.text == b.text && a.path.winding == b.path.winding && a.path.ops == b.path.ops &&
         a.path.values.size() == b.path.values.size() &&
         SameFloats(a.path.values.data(), b.path.values.data(), a.path.values.size()) &&
         SameFloats(&a.transform.xx, &b.transform.xx, 6) && a.image == b.image && a.clipped == b.clipped &&
         (!a.clipped || SameFloats(a.clipRect, b.clipRect, 4));
}

// With scale 1.5 and reach 1, points (10,10) and (20,20) give low edges floor(13.5) - 2 = 11 and
// high edges ceil(31.5) + 2 = 34.
PixelBox BoxAround(const float* xy, std::size_t pointCount, const Transform& m, float reach, float scale) {
  if (pointCount == 0) return {};
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (std::size_t i = 0; i < pointCount; ++i) {
    const float x = xy[2 * i], y = xy[2 * i + 1];
    const float tx = m.xx * x + m.xy * y + m.x0, ty = m.yx * x + m.yy * y + m.y0;
    x0 = std::min(x0, tx);
    y0 = std::min(y0, ty);
    x1 = std::max(x1, tx);
    y1 = std::max(y1, ty);
  }
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return {};
  // Clamping comes before the cast because converting a float outside the range of int is
  // undefined; the limit also keeps widths and heights within int.
  const auto low = [&](float v) { return static_cast<int>(std::clamp(std::floor((v - reach) * scale) - 2, -1.0e8f, 1.0e8f)); };
  const auto high = [&](float v) { return static_cast<int>(std::clamp(std::ceil((v + reach) * scale) + 2, -1.0e8f, 1.0e8f)); };
  return {low(x0), low(y0), high(x1), high(y1)};
}

namespace {

bool ClearsAll(const std::vector<PaintCall>& calls) {
  return !calls.empty() && calls.front().kind == PaintKind::Clear && !calls.front().clipped;
}

// Marks the calls of each list that the other list has in the same order (a longest
// common subsequence; the greedy match when the lists are too long for the table).
void MatchInOrder(const std::vector<PaintCall>& a, const std::vector<PaintCall>& b, std::vector<bool>& aKept,
                  std::vector<bool>& bKept) {
  const std::size_t n = a.size(), m = b.size();
  aKept.assign(n, false);
  bKept.assign(m, false);
  // The bound keeps the table near 8 MB and the common run at 2000 calls or fewer, which fits the
  // 16-bit cells.
  if (n * m <= 4'000'000) {
    // table[i][j]: the longest common run of a[i..] and b[j..].
    std::vector<std::uint16_t> table((n + 1) * (m + 1), 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::uint16_t& { return table[i * (m + 1) + j]; };
    // Filled from the ends backwards, as each cell needs its right and lower neighbours; the extra
    // row and column stay zero for an exhausted list.
    for (std::size_t i = n; i-- > 0;)
      for (std::size_t j = m; j-- > 0;)
        at(i, j) = SamePaint(a[i], b[j]) ? static_cast<std::uint16_t>(at(i + 1, j + 1) + 1) : std::max(at(i + 1, j), at(i, j + 1));
    // For a = C,R,T and b = C,T: C pairs, then skipping R keeps a run of 1 against 0, so i
    // advances and T pairs.
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
      if (SamePaint(a[i], b[j])) {
        aKept[i++] = true;
        bKept[j++] = true;
      } else if (at(i + 1, j) >= at(i, j + 1)) {
        ++i;
      } else {
        ++j;
      }
    }
    return;
  }
  // Takes the first equal call at or after i, so a far match gives up those before it: C,X,Y,Z
  // against C,Z,X,Y pairs only C and Z. A shorter match just means more to redraw.
  for (std::size_t i = 0, j = 0; i < n && j < m; ++j) {
    std::size_t k = i;
    while (k < n && !SamePaint(a[k], b[j])) ++k;
    if (k < n) {
      aKept[k] = true;
      bKept[j] = true;
      i = k + 1;
    }
  }
}

// Merges boxes that overlap or lie so close that one box costs little more than two, then
// the pairs that add the least area until at most `maxBoxes` remain.
void MergeBoxes(std::vector<PixelBox>& boxes, std::size_t maxBoxes) {
  constexpr long long kNear = 32 * 32;  // pixels a merge may add for nothing
  bool merged = true;
  while (merged) {
    merged = false;
    for (std::size_t i = 0; i < boxes.size() && !merged; ++i)
      for (std::size_t j = i + 1; j < boxes.size() && !merged; ++j) {
        const PixelBox u = Union(boxes[i], boxes[j]);
        // Two 10x10 boxes 20 pixels apart side by side merge (400 <= 200 + 1024); two 100x100
        // boxes with that gap do not (22000 > 21024).
        if (u.Area() <= boxes[i].Area() + boxes[j].Area() - Intersection(boxes[i], boxes[j]).Area() + kNear) {
          boxes[i] = u;
          boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
          // The scan starts over after a merge, because the grown box may now be near boxes
          // already passed.
          merged = true;
        }
      }
  }
  while (boxes.size() > std::max<std::size_t>(maxBoxes, 1)) {
    std::size_t bi = 0, bj = 1;
    long long best = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const long long added = Union(boxes[i], boxes[j]).Area() - boxes[i].Area() - boxes[j].Area();
        if (added < best) {
          best = added;
          bi = i;
          bj = j;
        }
      }
    boxes[bi] = Union(boxes[bi], boxes[bj]);
    // bj is greater than bi, so the erase leaves the merged box in place.
    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(bj));
  }
}

}  // namespace

std::vector<PixelBox> ChangedBoxes(const std::vector<PaintCall>* before, const std::vector<PaintCall>& now, int width,
                                   int height, std::size_t maxBoxes) {
  const PixelBox all{0, 0, width, height};
  if (all.Empty()) return {};
  if (before == nullptr || !ClearsAll(*before) || !ClearsAll(now)) return {all};
  std::vector<bool> beforeKept, nowKept;
  MatchInOrder(*before, now, beforeKept, nowKept);
  std::vector<PixelBox> boxes;
  const auto add = [&](const PaintCall& call) {
    const PixelBox box = Intersection(call.bounds, all);
    if (!box.Empty()) boxes.push_back(box);
  };
  // Both lists contribute: a rectangle that moved must be erased at its old place and drawn at its
  // new one.
  for (std::size_t i = 0; i < before->size(); ++i)
    if (!beforeKept[i]) add((*before)[i]);
  for (std::size_t j = 0; j < now.size(); ++j)
    if (!nowKept[j]) add(now[j]);
  MergeBoxes(boxes, maxBoxes);
  return boxes;
}

}  // namespace platform
