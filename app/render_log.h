// render.log beside the program: one line per call, appended and closed at once; kept
// below 4 MiB by moving it to render.log.1.
#pragma once

#include <string_view>

namespace veltrano {

inline constexpr long long kRenderLogLimit = 4 * 1024 * 1024;

void WriteRenderLog(std::string_view text);

}  // namespace veltrano
