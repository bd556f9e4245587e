// Test helper: "60 64 67" -> {60, 64, 67}.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace veltrano::test {

// Reading stops at the first token that is not an integer, so "60 x 67" gives {60}.
inline std::vector<int> Notes(const std::string& text) {
  std::vector<int> notes;
  std::istringstream in(text);
  int n;
  while (in >> n) notes.push_back(n);
  return notes;
}

}  // namespace veltrano::test
