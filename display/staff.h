// The grand staff: the staff picture, key signature, noteheads spelled for the key,
// accidentals in columns, seconds shifted left, and ledger lines.
#pragma once

#include <span>

#include "display/draw_context.h"
#include "display/frame.h"
#include "display/glyphs.h"
#include "engine/key_context.h"

namespace veltrano {

struct StaffFrame {
  double s, x0, y0, sp, trebleTop, bassTop, noteX, shiftX, sigX;
};

// The box the staff picture is fitted into, centred.
struct StaffBox {
  float x, y, w, h;
};

StaffFrame ComputeStaffFrame(double bx, double by, double bw, double bh);
// The staff picture, the key's signature and the notes as spelled (null key: C major's
// empty signature).
void DrawStaff(DrawContext& context, const StaffBox& box, std::span<const SpelledNote> notes, const KeyInfo* key,
               const platform::Bitmap* staffImage, const MusicGlyphSet& glyphs);

}  // namespace veltrano
