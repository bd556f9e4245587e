// Staff notation, computed in the staff picture's own frame scaled to the caller's box.
#include "display/staff.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "display/palette.h"
#include "engine/key_context.h"
#include "engine/note_names.h"

namespace veltrano {
namespace {

// Enough ledger lines for every MIDI note; notes far outside 0..127 stop there.
constexpr int kMaxLedgerLines = 40;

struct PlacedNote {
  int note;
  bool onTreble;
  // Lines and gaps counted from the staff's bottom line: 0 is that line, 8 the top one, negative
  // below.
  int step;
  double y;
  std::string name;
};

struct PlacedAccidental {
  bool onTreble;
  // 0 is nearest the notes; higher columns lie further left.
  int column;
  double y;
};

void Glyph(DrawContext& c, const MusicGlyph& glyph, double x, double y, double w, double h) {
  FillGlyph(c, glyph, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h),
            palette::Pal(c).StaffInk);
}

// `factor` is the glyph's height in units of `size`, while `offset` is already a distance,
// positive downwards. The width follows the glyph's proportions, with 0.34 standing in when its
// height is zero.
void FillCentred(DrawContext& c, const MusicGlyph& glyph, double x, double y, double factor, double offset,
                 double size) {
  const double height = factor * size;
  const double aspect = glyph.height > 0 ? glyph.width / glyph.height : 0.34;
  const double width = height * aspect;
  Glyph(c, glyph, x - width / 2, y + offset - height / 2, width, height);
}

}  // namespace

// The constants are positions in a 248 by 200 picture, so they must change with it. The smaller
// ratio makes it fit both ways: a 496 by 300 box gives s = 1.5, a picture 372 wide and 62 of
// margin on each side.
StaffFrame ComputeStaffFrame(double bx, double by, double bw, double bh) {
  StaffFrame f;
  f.s = std::min(bh / 200.0, bw / 248.0);
  f.x0 = bx + (bw - 248.0 * f.s) / 2;
  f.y0 = by + (bh - 200.0 * f.s) / 2;
  // The distance between two staff lines, the unit for sizes and steps in the drawing below.
  f.sp = 11.5 * f.s;
  f.trebleTop = f.y0 + 25.5 * f.s;
  f.bassTop = f.y0 + 143.5 * f.s;
  f.noteX = f.x0 + 184.0 * f.s;
  // 14.46 units left of `noteX`, less than the notehead's width of about 18.6, so neighbouring
  // heads overlap a little.
  f.shiftX = f.x0 + 169.54 * f.s;
  f.sigX = f.x0 + 48.0 * f.s;
  return f;
}

namespace {

void DrawAccidental(DrawContext& context, const MusicGlyphSet& glyphs, Accidental accidental, float x, float y,
                    float size) {
  switch (accidental) {
    case Accidental::None: break;
    case Accidental::Natural: FillCentred(context, glyphs.natural, x, y, 1.71, 0, size); break;
    // y grows downwards, so the negative offset raises the flat.
    case Accidental::Flat: FillCentred(context, glyphs.flat, x, y, 2.28, -0.08 * size, size); break;
    case Accidental::DoubleSharp: FillCentred(context, glyphs.doubleSharp, x, y, 0.93, 0, size); break;
    // Two flats 0.52 of `size` apart, centred together on x.
    case Accidental::DoubleFlat:
      DrawAccidental(context, glyphs, Accidental::Flat, x - 0.26f * size, y, size);
      DrawAccidental(context, glyphs, Accidental::Flat, x + 0.26f * size, y, size);
      break;
    case Accidental::Sharp: FillCentred(context, glyphs.sharp, x, y, 1.9, 0, size); break;
  }
}

// Takes y before x. The line is 2.1 staff spaces long and sticks out about 0.24 on each side of a
// notehead; its thickness does not scale.
void DrawLedgerLine(DrawContext& context, float y, float x, float size) {
  DrawLine(context, x - 1.05f * size, y, x + 1.05f * size, y, palette::Pal(context).StaffInk, 1.1f);
}

// [Signature] The key's sharps or flats on both staves.
void DrawSignature(DrawContext& context, const StaffFrame& f, const KeyInfo* key, const MusicGlyphSet& glyphs) {
  if (key == nullptr || key->accidentals == 0) return;
  const bool flats = key->accidentals < 0;
  const std::vector<KeySignatureMark> marks = KeySignatureMarks(key);
  for (size_t i = 0; i < marks.size(); ++i) {
    const double x = f.sigX + static_cast<double>(i) * 0.78 * f.sp;
    // Both steps are taken with the same `flats`, so their difference counts from the bottom line
    // (note 64, and 43 for the bass). Each step is half a space: 8 steps up lands on the top line.
    const double trebleY = f.trebleTop + 4 * f.sp - (StaffStep(marks[i].trebleNote, flats) - StaffStep(64, flats)) * f.sp / 2;
    const double bassY = f.bassTop + 4 * f.sp - (StaffStep(marks[i].bassNote, flats) - StaffStep(43, flats)) * f.sp / 2;
    const float sp = static_cast<float>(f.sp);
    DrawAccidental(context, glyphs, marks[i].accidental, static_cast<float>(x), static_cast<float>(trebleY), sp);
    DrawAccidental(context, glyphs, marks[i].accidental, static_cast<float>(x), static_cast<float>(bassY), sp);
  }
}

// [Placement] Each note, as spelled, on its staff, lowest first per staff.
std::vector<PlacedNote> PlaceNotes(const StaffFrame& f, std::span<const SpelledNote> notes) {
  const int trebleReference = StaffStep(64, false);
  const int bassReference = StaffStep(43, false);
  std::vector<PlacedNote> placed;
  placed.reserve(notes.size());
  for (const SpelledNote& n : notes) {
    const int note = n.note;
    PlacedNote p;
    p.note = note;
    // The sounding note picks the staff, not its spelling: 59 goes to the bass whatever its name.
    p.onTreble = note >= 60;
    p.name = n.name;
    // Middle C spelled as C is two steps below the treble's bottom line, so step is -2 and y is
    // one space under that line.
    p.step = SpelledStep(note, p.name) - (p.onTreble ? trebleReference : bassReference);
    p.y = (p.onTreble ? f.trebleTop : f.bassTop) + 4 * f.sp - p.step * f.sp / 2;
    placed.push_back(std::move(p));
  }
  // DrawStaff compares each note only with the one before it, so seconds are found only in this
  // order. Notes on the same step keep their input order.
  std::stable_sort(placed.begin(), placed.end(), [](const PlacedNote& a, const PlacedNote& b) {
    if (a.onTreble != b.onTreble) return a.onTreble;
    return a.step < b.step;
  });
  return placed;
}

// [Accidental columns] The column for a new accidental at `p`: one left of the highest
// column of the accidentals already near it on its staff, at most 2.
int AccidentalColumn(const std::vector<PlacedAccidental>& accidentals, const PlacedNote& p, double sp) {
  bool any = false;
  int highest = 0;
  for (const PlacedAccidental& a : accidentals) {
    // Two steps apart (1.0 space) still counts as near, three (1.5) does not: accidentals at steps
    // 0, 2 and 5 get columns 0, 1 and 0.
    if (a.onTreble == p.onTreble && std::fabs(a.y - p.y) < 1.1 * sp) {
      highest = any ? std::max(highest, a.column) : a.column;
      any = true;
    }
  }
  return any ? std::min(highest + 1, 2) : 0;
}

// [Ledger lines] Below and above the staff, every other step out to the note: as many as
// the engine's rule (LedgerLines, which the self-test checks) gives for its step.
void DrawLedgerLines(DrawContext& context, const StaffFrame& f, const PlacedNote& p, double columnX) {
  const double top = p.onTreble ? f.trebleTop : f.bassTop;
  const float sp = static_cast<float>(f.sp);
  const int lines = std::min(LedgerLines(p.step), kMaxLedgerLines);
  for (int k = 1; k <= lines; ++k) {
    // Ledger lines fall on even steps: -2, -4 and so on below, 10, 12 and so on above. Step 10 is
    // one space over the top line.
    const double step = p.step < 0 ? -2.0 * k : 8.0 + 2.0 * k;
    DrawLedgerLine(context, static_cast<float>(top + 4 * f.sp - step * f.sp / 2), static_cast<float>(columnX), sp);
  }
}

}  // namespace

void DrawStaff(DrawContext& context, const StaffBox& box, std::span<const SpelledNote> notes, const KeyInfo* key,
               const platform::Bitmap* staffImage, const MusicGlyphSet& glyphs) {
  const StaffFrame f = ComputeStaffFrame(box.x, box.y, box.w, box.h);
  // Drawn first so that the signs and notes lie over it; without a picture they are still drawn,
  // at the same places.
  if (staffImage != nullptr)
    DrawBitmap(context, staffImage, static_cast<float>(f.x0), static_cast<float>(f.y0), static_cast<float>(248 * f.s),
               static_cast<float>(200 * f.s), "staff");
  DrawSignature(context, f, key, glyphs);

  std::vector<PlacedAccidental> accidentals;
  int run = 0;  // notes a second apart in a row: every other one moves to the left column
  const PlacedNote* previous = nullptr;
  const double noteheadHeight = 1.14 * f.sp;
  const double noteheadWidth = 1.42 * noteheadHeight;
  const std::vector<PlacedNote> placed = PlaceNotes(f, notes);
  for (const PlacedNote& p : placed) {
    // Only a difference of exactly 1 continues the run: steps 0, 1, 2, 4 give runs 0, 1, 2, 0, so
    // just the second note shifts. The wide type keeps extreme steps from overflowing the
    // subtraction.
    if (previous != nullptr && previous->onTreble == p.onTreble && static_cast<long long>(p.step) - previous->step == 1)
      ++run;
    else
      run = 0;
    previous = &p;
    const double columnX = (run % 2 == 1) ? f.shiftX : f.noteX;

    const Accidental accidental = AccidentalAgainstKey(p.name, key);
    if (accidental != Accidental::None) {
      // Must come before the push, or the note would find its own accidental and move a column
      // left.
      const int column = AccidentalColumn(accidentals, p, f.sp);
      accidentals.push_back({p.onTreble, column, p.y});
      // Measured from the left note column even for unshifted notes, so accidentals line up and
      // clear shifted heads. In picture units column 0 is at about 142.5 and column 1 at 130.4.
      const double x = std::min(f.shiftX, f.noteX) - 2.35 * f.sp - 1.05 * f.sp * column;
      DrawAccidental(context, glyphs, accidental, static_cast<float>(x), static_cast<float>(p.y),
                     static_cast<float>(f.sp));
    }
    Glyph(context, glyphs.notehead, columnX - noteheadWidth / 2, p.y - noteheadHeight / 2, noteheadWidth,
          noteheadHeight);
    // Uses the note's own column, so the ledger lines follow a shifted head.
    DrawLedgerLines(context, f, p, columnX);
  }
}

}  // namespace veltrano
