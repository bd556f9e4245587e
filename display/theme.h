// The palette a picture is drawn from: the light one (the design's) or the dark one.
#pragma once

#include <cstdint>

namespace veltrano {

enum class Theme : std::uint8_t { Light, Dark };

}  // namespace veltrano
