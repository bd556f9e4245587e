// ParsePath: a subset of the SVG path syntax (M L H V C A Z, absolute and relative,
// implicit repetition) into backend-neutral path data. Arcs become cubic curves.
#pragma once

#include <string_view>

#include "platform/draw.h"

namespace veltrano {

enum FillRule { kFillAlternate = 0, kFillWinding = 1 };

platform::PathData ParsePath(std::string_view text, int fillRule);

}  // namespace veltrano
