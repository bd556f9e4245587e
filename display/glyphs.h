// Music glyphs (filled) and header icons (stroked), built once from path strings and
// drawn by mapping their design box onto a target rectangle.
#pragma once

#include <string>
#include <vector>

#include "display/draw_context.h"
#include "platform/draw.h"

namespace veltrano {

struct MusicGlyph {
  platform::PathData geometry;
  float x = 0, y = 0, width = 0, height = 0;  // design box
  std::string name;
};

struct MusicGlyphSet {
  MusicGlyph notehead, sharp, flat, natural, doubleSharp;
};

// A stroked icon: geometries in a 24 x 24 design box (drawn by StrokeIcon below).
struct StrokeIconShape {
  std::vector<platform::PathData> geometries;
  float designWidth = 24;
  float designHeight = 24;
  float strokeWidth = 2;
  std::string name;
};

struct IconSet {
  StrokeIconShape keyboard, collapse, expand, pin, languages, refresh;
};

MusicGlyphSet BuildGlyphs();
IconSet BuildIcons();
void FillGlyph(DrawContext& context, const MusicGlyph& glyph, float x, float y, float w, float h, Color color);
void StrokeIcon(DrawContext& context, const StrokeIconShape& icon, float x, float y, float w, float h, Color color);

}  // namespace veltrano
