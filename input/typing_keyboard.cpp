// Typing keyboard: key map, octave shift, Tab sustain.
#include "input/typing_keyboard.h"

#include <algorithm>

namespace veltrano {

void KeyDown(TypingKeyboard& keyboard, int virtualKey, NoteState& notes) {
  if (virtualKey == kVkTab) {
    // Repeated key-downs of a held Tab change nothing.
    if (!keyboard.sustainHeld) {
      keyboard.sustainHeld = true;
      SetTypingSustain(notes, true);
    }
    return;
  }
  if (virtualKey == kVkZ) {
    // Octave steps stop at 24 and 96: from 60, Z gives 48, 36, 24 and then 24 again.
    keyboard.baseNote = std::max(keyboard.baseNote - 12, 24);
    return;
  }
  if (virtualKey == kVkX) {
    keyboard.baseNote = std::min(keyboard.baseNote + 12, 96);
    return;
  }
  const int offset = KeyOffset(virtualKey);
  if (offset < 0) return;
  if (keyboard.pressedKeys.count(virtualKey) != 0) return;
  const int note = keyboard.baseNote + offset;
  // The note is stored because the octave may change before the key comes up: a key pressed at
  // base 60 must end the note it started, not one an octave away.
  keyboard.pressedKeys[virtualKey] = note;
  TypingNoteOn(notes, note);
}

void KeyUp(TypingKeyboard& keyboard, int virtualKey, NoteState& notes) {
  if (virtualKey == kVkTab) {
    if (keyboard.sustainHeld) {
      keyboard.sustainHeld = false;
      SetTypingSustain(notes, false);
    }
    return;
  }
  const auto found = keyboard.pressedKeys.find(virtualKey);
  if (found == keyboard.pressedKeys.end()) return;
  const int note = found->second;
  keyboard.pressedKeys.erase(found);
  TypingNoteOff(notes, note);
}

void ReleaseAll(TypingKeyboard& keyboard, NoteState& notes) {
  // With the pedal down these notes pass into sustained, so the pedal is lifted afterwards to end
  // them too.
  for (const auto& [key, note] : keyboard.pressedKeys) TypingNoteOff(notes, note);
  keyboard.pressedKeys.clear();
  keyboard.sustainHeld = false;
  SetTypingSustain(notes, false);
}

}  // namespace veltrano
