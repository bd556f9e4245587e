// The "Virtual Keyboard" window's picture: sustain indicator, octave, octave keys and
// the key caps of the typing layout, lit while their notes sound from any source.
#pragma once

#include <set>
#include <string>

#include "display/ui_text.h"
#include "display/draw_context.h"
#include "engine/name_style.h"

namespace veltrano {

// What the window shows.
struct TypingView {
  Language language = Language::English;
  int baseNote = 60;          // the note of the A key
  int middleC = 3;            // the octave number of MIDI note 60 in the octave label (3 or 4)
  NoteNaming naming = NoteNaming::English;  // the octave label's note name
  Theme theme = Theme::Light;
  std::set<int> notes;        // sounding notes, from any source
  bool sustain = false;       // the pedal is down, from any source
};

// Draws the window, `width` x `height` DIP, from the top-left corner; only the panel
// follows the window size.
void DrawTypingWindow(const TypingView& view, DrawContext& context, float width, float height);
// The note of the A key as the octave label names it ("C3", "Do4").
std::string TypingOctaveName(int baseNote, NoteNaming naming, int middleC);
// The offset from the base note of the cap drawn under (x, y) DIP (a black cap over the
// white ones), or INT_MIN for none.
int TypingCapAt(float x, float y);

}  // namespace veltrano
