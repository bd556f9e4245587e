// render.log beside the program: one line per call, appended and closed at once.
#pragma once

#include <string_view>

namespace veltrano {

void WriteRenderLog(std::string_view text);

}  // namespace veltrano
