// The reference rows.
#include "engine/reference_chords.h"

namespace veltrano {
namespace {

// Fields a row leaves out keep their defaults, so the first row checks no root, bass, inversion or
// alternate. Pitch classes are note numbers modulo 12: in "50 55 59" the bass 50 gives 2 and the
// root 55 gives 7. Notes need not ascend, as the G13(no9) row lists 65 before 64.
const ChordNamingCase kChordNaming[] = {
    {"60 64 67", "Cmaj"},
    {"64 67 72", "Cmaj/E", 0, -1, "1st inversion"},
    {"55 60 64", "Cmaj/G", 0, -1, "2nd inversion"},
    {"50 55 59", "Gmaj/D", 7, 2, "2nd inversion"},
    {"64 67 71 72", "Cmaj7/E", -1, -1, "1st inversion"},
    {"55 59 60 64", "Cmaj7/G", -1, -1, "2nd inversion"},
    {"59 60 64 67", "Cmaj7/B", -1, -1, "3rd inversion"},
    {"60 64 67 71 74", "Cmaj9"},
    {"60 63 67 70 74 77", "Cm11"},
    {"52 59 62 65 67", "Em7(b9)"},
    {"55 59 62 65 64", "G13(no9)"},
    {"60 64 67 70 73", "C7(b9)"},
    {"60 63 64 67 70", "C7(#9)"},
    {"55 59 63 65 68", "G7(b9,b13)", -1, -1, nullptr, "G7(b9,#5)", "Abm6/G"},
    {"60 65 67 70", "C7sus4"},
    {"60 62 66 67 70", "C7sus2(#11)"},
    {"48 55 58", "C7(no3)"},
    {"48 55 59 62", "Cmaj9(no3)"},
    {"48 55 62", "Cadd9(no3)"},
};

// The same notes recur under different keys to pin down spelling: 58 61 64 is A#dim in B but Bbdim
// in Cb, while 57 60 66 stays F#dim/A in all three of its keys.
const KeyDisplayCase kKeyDisplays[] = {
    {"57 60 66", "C", "F#dim/A"},  {"57 60 66", "Bb", "F#dim/A"}, {"57 60 66", "Gm", "F#dim/A"},
    {"56 60 63", "C", "Abmaj"},    {"58 61 64", "B", "A#dim"},    {"58 61 64", "Cb", "Bbdim"},
    {"67 70 73", "G#m", "F##dim"}, {"48 52 55 57 62", "C", "C6/9"},
};

}  // namespace

std::span<const ChordNamingCase> ReferenceChordNaming() { return kChordNaming; }
std::span<const KeyDisplayCase> ReferenceKeyDisplays() { return kKeyDisplays; }

}  // namespace veltrano
