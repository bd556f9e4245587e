// A set of MIDI notes (0 to 127) as two words of bits: what the chart reader and the
// plug-ins' note tracker keep of the sounding notes, with no allocation.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>
#include <set>
#include <vector>

namespace veltrano {

struct NoteMask {
  std::uint64_t low = 0, high = 0;

  void Add(int note) { (note < 64 ? low : high) |= std::uint64_t{1} << (note & 63); }
  void Remove(int note) { (note < 64 ? low : high) &= ~(std::uint64_t{1} << (note & 63)); }
  bool Has(int note) const { return (((note < 64 ? low : high) >> (note & 63)) & 1u) != 0; }
  bool Empty() const { return (low | high) == 0; }
  int Count() const { return std::popcount(low) + std::popcount(high); }
  int Lowest() const { return low ? std::countr_zero(low) : high ? 64 + std::countr_zero(high) : -1; }
  int Highest() const { return high ? 127 - std::countl_zero(high) : low ? 63 - std::countl_zero(low) : -1; }
  bool Within(const NoteMask& other) const { return (low & ~other.low) == 0 && (high & ~other.high) == 0; }
  // A bit for each pitch class that sounds (C the lowest), and how many there are.
  std::uint16_t PitchClassMask() const {
    std::uint32_t classes = 0;
    for (std::uint64_t bits = low; bits; bits &= bits - 1) classes |= 1u << (std::countr_zero(bits) % 12);
    for (std::uint64_t bits = high; bits; bits &= bits - 1) classes |= 1u << ((64 + std::countr_zero(bits)) % 12);
    return static_cast<std::uint16_t>(classes);
  }
  int PitchClassCount() const { return std::popcount(PitchClassMask()); }
  std::vector<int> Notes() const {  // lowest first
    std::vector<int> notes;
    notes.reserve(static_cast<size_t>(Count()));
    for (std::uint64_t bits = low; bits; bits &= bits - 1) notes.push_back(std::countr_zero(bits));
    for (std::uint64_t bits = high; bits; bits &= bits - 1) notes.push_back(64 + std::countr_zero(bits));
    return notes;
  }
  static NoteMask Of(const std::set<int>& notes) {
    NoteMask mask;
    for (int n : notes) mask.Add(n);
    return mask;
  }
  auto operator<=>(const NoteMask&) const = default;
};

}  // namespace veltrano
