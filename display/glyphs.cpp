// Glyph and icon path data, and the fill and stroke transforms.
#include "display/glyphs.h"

#include "display/path.h"

namespace veltrano {

// A hollow whole-note head: a slightly tilted oval with a tilted oval hole (even-odd).
namespace {

// The glyphs' and the pin's outlines, in their design boxes.
constexpr const char* kNoteheadPath =
    "M118.87 32.34C122.79 50.76 101.40 70.91 71.09 77.35C40.78 83.80 13.04 74.09 9.13 55.66C5.2"
    "1 37.24 26.60 17.09 56.91 10.65C87.22 4.20 114.96 13.91 118.87 32.34ZM74.32 29.26C87.90 38"
    ".76 94.28 53.06 88.57 61.21C82.87 69.35 67.25 68.25 53.68 58.74C40.10 49.24 33.72 34.94 39"
    ".43 26.79C45.13 18.65 60.75 19.75 74.32 29.26Z";

// Stems x 22..30 and 48..56 crossed by two bars rising to the right; the middle is a hole.
constexpr const char* kSharpPath =
    "M22 12H30V45.33L48 41.33V0H56V39.56L72 36V54L56 57.56V87.56L72 84V102L56 105.56V148H48V107.33"
    "L30 111.33V160H22V113.11L0 118V100L22 95.11V65.11L0 70V52L22 47.11Z"
    "M30 63.33V93.33L48 89.33V59.33Z";

// Stem from y 7 down, a rounded bowl to its right, the bowl's inside wound the other way.
constexpr const char* kFlatPath =
    "M4 7H14V97C24 88 38 84 49 87C61 90 65 102 60 114C55 127 40 142 14 170H4Z"
    "M14 152C26 141 37 131 43 122C48 114 47 105 40 102C32 99 22 104 14 113Z";

constexpr const char* kNaturalPath = "M275 926V171L40 260V0L0 23V778L235 689V949ZM235 604 40 676V346L235 272Z";

constexpr const char* kDoubleSharpPath =
    "M5 5h24v14l19 19 19-19V5h24v24H77L58 48l19 19h14v24H67V77L48 58 29 77v14H5V67h14l19-19-19-19H5Z";

// A push-pin body: rounded head on top, shaft, flared base; ends with a lower-case close.
constexpr const char* kPinBodyPath =
    "M9 10.76V6H8a2 2 0 0 1 0-4h8a2 2 0 0 1 0 4h-1v4.76a2 2 0 0 0 1.11 1.79l1.78.9"
    "A2 2 0 0 1 19 15.24V17H5v-1.76a2 2 0 0 1 1.11-1.79l1.78-.9A2 2 0 0 0 9 10.76z";

MusicGlyph Glyph(const char* name, const char* path, int rule, float x, float y, float w, float h) {
  return {ParsePath(path, rule), x, y, w, h, name};
}

StrokeIconShape Icon(const char* name, const std::vector<const char*>& paths) {
  StrokeIconShape icon;
  icon.strokeWidth = 2;
  for (const char* path : paths) icon.geometries.push_back(ParsePath(path, kFillWinding));
  icon.name = name;
  return icon;
}

}  // namespace

MusicGlyphSet BuildGlyphs() {
  return {
      Glyph("notehead", kNoteheadPath, kFillAlternate, 8, 8, 112, 72),
      Glyph("sharp", kSharpPath, kFillWinding, 0, 0, 72, 160),
      Glyph("flat", kFlatPath, kFillWinding, 0, 0, 64, 170),
      Glyph("natural", kNaturalPath, kFillWinding, 0, 0, 275, 949),
      Glyph("double-sharp", kDoubleSharpPath, kFillWinding, 0, 0, 96, 96),
  };
}

IconSet BuildIcons() {
  IconSet icons;
  icons.keyboard = Icon("keyboard", {"M6 8h4", "M14 8h.01", "M18 8h.01", "M2 12h20", "M6 12v4", "M10 12v4",
                                     "M14 12v4", "M18 12v4"});
  // The keyboard's outline: a rounded rectangle (2, 4)-(22, 20) with radii 2.
  icons.keyboard.geometries.push_back(
      ParsePath("M4 4H20A2 2 0 0 1 22 6V18A2 2 0 0 1 20 20H4A2 2 0 0 1 2 18V6A2 2 0 0 1 4 4Z", kFillWinding));
  icons.collapse = Icon("collapse", {"m14 10 7-7", "M20 10h-6V4", "m3 21 7-7", "M4 14h6v6"});
  icons.expand = Icon("expand", {"M15 3h6v6", "m21 3-7 7", "m3 21 7-7", "M9 21H3v-6"});
  icons.pin = Icon("pin", {"M12 17v5", kPinBodyPath});
  icons.languages = Icon("languages", {"m5 8 6 6", "m4 14 6-6 2-3", "M2 5h12", "M7 2h1", "m22 22-5-10-5 10", "M14 18h6"});
  icons.refresh = Icon("refresh", {"M3 12a9 9 0 0 1 9-9 9.75 9.75 0 0 1 6.74 2.74L21 8", "M21 3v5h-5",
                                   "M21 12a9 9 0 0 1-9 9 9.75 9.75 0 0 1-6.74-2.74L3 16", "M8 16H3v5"});
  return icons;
}

void FillGlyph(DrawContext& context, const MusicGlyph& glyph, float x, float y, float w, float h, Color color) {
  if (glyph.geometry.ops.empty() || !(glyph.width > 0) || !(glyph.height > 0)) return;
  const float sx = w / glyph.width;
  const float sy = h / glyph.height;
  const platform::Transform transform{sx, 0, 0, sy, x - sx * glyph.x, y - sy * glyph.y};
  FillPathData(context, glyph.geometry, transform, color, glyph.name, x, y, w, h);
}

void StrokeIcon(DrawContext& context, const StrokeIconShape& icon, float x, float y, float w, float h, Color color) {
  if (icon.geometries.empty() || !(icon.designWidth > 0) || !(icon.designHeight > 0)) return;
  const platform::Transform transform{w / icon.designWidth, 0, 0, h / icon.designHeight, x, y};
  for (const platform::PathData& path : icon.geometries)
    StrokePathData(context, path, transform, color, icon.strokeWidth, icon.name, x, y, w, h);
}

}  // namespace veltrano
