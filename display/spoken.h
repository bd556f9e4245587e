// The chord as a screen reader speaks it: note names with their accidentals as words ("C
// sharp"), the quality read from the symbol ("C sharp minor seven flat five"), the
// inversion and, in a key, the numeral; in Chinese with the catalog's words.
#pragma once

#include <string>
#include <string_view>

#include "display/ui_text.h"
#include "display/frame.h"

namespace veltrano {

// "C sharp major seventh, root position, numeral one major seven"; "no notes" when silent.
std::string SpokenChord(const ViewFrame& frame);
// The sounding notes as a screen reader reads the keyboard and the staff: "notes: C 3,
// E 3, G 3, sustain on" (the names as the player names notes, the octave of the labels).
std::string SpokenNotes(const ViewFrame& frame);
// A note name as written ("C#", "Bbb", "Sib") with its accidentals as words.
std::string SpokenNote(std::string_view name, Language language);
// A chord symbol's quality part ("m7b5", "maj9#11", "7(b9,#11)") as words. A number that
// ends it right after its quality is an ordinal ("maj7": "major seventh").
std::string SpokenSuffix(std::string_view suffix, Language language);

}  // namespace veltrano
