// The palette a picture is drawn from: the light one (the design's), the dark one, or a
// high-contrast one (light on black or black on white) while the desktop asks for high
// contrast.
#pragma once

#include <cstdint>
#include <string_view>

namespace veltrano {

enum class Theme : std::uint8_t { Light, Dark, HighContrastDark, HighContrastLight };

// A theme's name on the command line (light, dark, high-contrast, high-contrast-light);
// an unknown name is the light one.
inline Theme ThemeFromName(std::string_view name) {
  if (name == "dark") return Theme::Dark;
  if (name == "high-contrast") return Theme::HighContrastDark;
  if (name == "high-contrast-light") return Theme::HighContrastLight;
  return Theme::Light;
}

}  // namespace veltrano
