// The typing layout table.
#include "engine/typing_layout.h"

#include <algorithm>

namespace veltrano {
namespace {

// Legends and virtual-key codes stay paired here, so lookups by letter and by key code give the
// same offset.
constexpr TypingKey kKeys[] = {
    {"a", 0x41, 0},  {"w", 0x57, 1},  {"s", 0x53, 2},  {"e", 0x45, 3},  {"d", 0x44, 4},   {"f", 0x46, 5},
    {"t", 0x54, 6},  {"g", 0x47, 7},  {"y", 0x59, 8},  {"h", 0x48, 9},  {"u", 0x55, 10},  {"j", 0x4A, 11},
    {"k", 0x4B, 12}, {"o", 0x4F, 13}, {"l", 0x4C, 14}, {"p", 0x50, 15}, {";", 0xBA, 16},  {"'", 0xDE, 17},
};

}  // namespace

std::span<const TypingKey> TypingKeys() { return kKeys; }

// The map is built from the table on the first call; later calls return the same object.
const std::map<std::string, int>& LetterOffsets() {
  static const std::map<std::string, int> offsets = [] {
    std::map<std::string, int> map;
    for (const TypingKey& key : kKeys) map.emplace(key.legend, key.offset);
    return map;
  }();
  return offsets;
}

// The miss value is -1 because 0 is a real offset, that of "a".
int KeyOffset(int virtualKey) {
  for (const TypingKey& key : kKeys)
    if (key.virtualKey == virtualKey) return key.offset;
  return -1;
}

// The base note counts as a C, which fixes the black keys' places. For the black key at offset 6,
// offsets 0 to 5 hold four whites, giving slot 3; a count of 0 is held at 0.
int WhiteKeysBelow(int count) {
  int whites = 0;
  for (int j = 0; j < count; ++j) {
    const int s = j % 12;
    if (s != 1 && s != 3 && s != 6 && s != 8 && s != 10) ++whites;
  }
  return std::max(whites - 1, 0);
}

}  // namespace veltrano
