// The "Virtual Keyboard" window's picture: sustain indicator, octave, octave keys and
// the key caps of the typing keyboard, lit while their notes sound from any source.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "display/draw_context.h"
#include "input/typing_keyboard.h"

namespace veltrano {

std::string TypingText(const TypingKeyboard& keyboard, std::string_view english);
// `middleC`: the octave number of MIDI note 60 in the octave label (3 or 4).
void DrawTypingWindow(const TypingKeyboard& keyboard, DrawContext& context, float width, float height,
                      const std::set<int>& notes, bool sustainActive, int middleC = 3);

}  // namespace veltrano
