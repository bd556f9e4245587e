#include "display/path.h"

#include <gtest/gtest.h>

#include <cmath>

namespace veltrano {
namespace {

using platform::PathOp;

// "M 1 2 L 3 4 Z" style rendering of the parsed data, values rounded to 0.01.
std::string Describe(const platform::PathData& path) {
  std::string text;
  size_t v = 0;
  auto num = [&](float f) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", std::round(f * 100) / 100);
    return std::string(buffer);
  };
  for (PathOp op : path.ops) {
    if (!text.empty()) text += ' ';
    int count = 0;
    switch (op) {
      case PathOp::Move: text += "M"; count = 2; break;
      case PathOp::Line: text += "L"; count = 2; break;
      case PathOp::Cubic: text += "C"; count = 6; break;
      case PathOp::Close: text += "Z"; break;
    }
    for (int i = 0; i < count; ++i) text.append(" ").append(num(path.values[v++]));
  }
  return text;
}

TEST(ParsePath, Commands) {
  const struct { const char* path; const char* parsed; } rows[] = {
      {"M1 2L3 4", "M 1 2 L 3 4"},
      {"M1 2H5V7Z", "M 1 2 L 5 2 L 5 7 Z"},
      {"m4 14 6-6 2-3", "M 4 14 L 10 8 L 12 5"},  // implicit repetition of a relative line
      {"M1 1 2 2 3 3", "M 1 1 L 2 2 L 3 3"},      // numbers after M repeat as lines
      {"M10 10h5v5h-5z", "M 10 10 L 15 10 L 15 15 L 10 15 Z"},
      {"M0 0C1 2 3 4 5 6", "M 0 0 C 1 2 3 4 5 6"},
      {"M10 10c1 2 3 4 5 6 1 1 2 2 3 3", "M 10 10 C 11 12 13 14 15 16 C 16 17 17 18 18 19"},
      {"M14 8h.01", "M 14 8 L 14.01 8"},
      {"M1.78.9", "M 1.78 0.9"},
      {"M-5-10", "M -5 -10"},
      {"M+3,4", "M 3 4"},
      {"M", "M 0 0"},                             // an empty number reads 0
      {"M1 1Q5 5L2 2", "M 1 1 L 5 5 L 2 2"},      // unknown Q skipped; 5 5 repeats the line
      {"M0 0L1 1M5 5L6 6", "M 0 0 L 1 1 M 5 5 L 6 6"},
      {"L3 4", "M 0 0 L 3 4"},                    // no leading M: a figure starts at the origin
      {"#@!", ""},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(Describe(ParsePath(r.path, kFillWinding)), r.parsed) << r.path;
  }
  // After Z nothing repeats: the numbers are skipped and the figure stays closed.
  EXPECT_EQ(Describe(ParsePath("M1 1L2 2Z 3 3", kFillWinding)), "M 1 1 L 2 2 Z");
  EXPECT_FALSE(ParsePath("M0 0", kFillAlternate).winding);
  EXPECT_TRUE(ParsePath("M0 0", kFillWinding).winding);
}

TEST(ParsePath, ArcsEndOnTheirEndPoints) {
  // A half circle of radius 2 from (8, 6) up to (8, 2) clockwise passes x = 6.
  const platform::PathData half = ParsePath("M8 6a2 2 0 0 1 0-4", kFillWinding);
  ASSERT_GE(half.ops.size(), 2u);
  EXPECT_EQ(half.ops[1], PathOp::Cubic);
  const float* end = &half.values[half.values.size() - 2];
  EXPECT_FLOAT_EQ(end[0], 8);
  EXPECT_FLOAT_EQ(end[1], 2);
  float minX = 100;
  for (size_t i = 0; i < half.values.size(); i += 2) minX = std::min(minX, half.values[i]);
  EXPECT_LT(minX, 6.5f);
  // The refresh icon's arcs: a quarter circle of radius 9 from (3, 12) to (12, 3), then
  // a relative arc from there.
  const platform::PathData refresh = ParsePath("M3 12a9 9 0 0 1 9-9 9.75 9.75 0 0 1 6.74 2.74L21 8", kFillWinding);
  EXPECT_EQ(Describe(refresh).substr(Describe(refresh).rfind('L')), "L 21 8");
  // Radii too small are scaled up; zero radii give a line.
  EXPECT_EQ(Describe(ParsePath("M0 0A0 5 0 0 1 10 0", kFillWinding)), "M 0 0 L 10 0");
  const platform::PathData grown = ParsePath("M0 0A1 1 0 0 1 10 0", kFillWinding);
  EXPECT_EQ(grown.ops[1], PathOp::Cubic);
}

TEST(ParsePath, ArbitraryTextStaysBounded) {
  const std::string junk = "M1e5 1e5 -.-.-.+,,,a1 1 1 1 1 1 1 zzzZ C..1 2 3 Hvvv 9 9 9 ## \xff\x01";
  const platform::PathData path = ParsePath(junk, kFillWinding);
  EXPECT_LE(path.ops.size(), junk.size() * 4);
}

}  // namespace
}  // namespace veltrano
