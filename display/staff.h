// The grand staff: the staff picture, key signature, noteheads spelled for the key,
// accidentals in columns, seconds shifted left, and ledger lines.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "display/draw_context.h"
#include "display/glyphs.h"
#include "engine/chord_analysis.h"
#include "engine/key_context.h"

namespace veltrano {

struct StaffFrame {
  double s, x0, y0, sp, trebleTop, bassTop, noteX, shiftX, sigX;
};

StaffFrame ComputeStaffFrame(double bx, double by, double bw, double bh);
void DrawStaff(DrawContext& context, float bx, float by, float bw, float bh, const std::set<int>& notes,
               std::string_view keyId, const platform::Bitmap* staffImage, const MusicGlyphSet& glyphs,
               const std::optional<ChordResult>& chord);
void DrawAccidental(DrawContext& context, const MusicGlyphSet& glyphs, Accidental accidental, float x, float y,
                    float size);
void DrawLedgerLine(DrawContext& context, float y, float x, float size);

}  // namespace veltrano
