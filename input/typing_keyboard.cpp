// Typing keyboard: key map, octave shift, Tab sustain.
#include "input/typing_keyboard.h"

#include <algorithm>

namespace veltrano {

int KeyOffset(int virtualKey) {
  switch (virtualKey) {
    case 0x41: return 0;   // A
    case 0x57: return 1;   // W
    case 0x53: return 2;   // S
    case 0x45: return 3;   // E
    case 0x44: return 4;   // D
    case 0x46: return 5;   // F
    case 0x54: return 6;   // T
    case 0x47: return 7;   // G
    case 0x59: return 8;   // Y
    case 0x48: return 9;   // H
    case 0x55: return 10;  // U
    case 0x4A: return 11;  // J
    case 0x4B: return 12;  // K
    case 0x4F: return 13;  // O
    case 0x4C: return 14;  // L
    case 0x50: return 15;  // P
    case kVkOem1: return 16;
    case kVkOem7: return 17;
    default: return -1;
  }
}

const std::map<std::string, int>& LetterOffsets() {
  static const std::map<std::string, int> offsets = {
      {"a", 0}, {"w", 1},  {"s", 2},  {"e", 3},  {"d", 4},  {"f", 5},  {"t", 6},  {"g", 7},  {"y", 8},
      {"h", 9}, {"u", 10}, {"j", 11}, {"k", 12}, {"o", 13}, {"l", 14}, {"p", 15}, {";", 16}, {"'", 17}};
  return offsets;
}

int WhiteKeysBelow(int count) {
  int whites = 0;
  for (int j = 0; j < count; ++j) {
    const int s = j % 12;
    if (s != 1 && s != 3 && s != 6 && s != 8 && s != 10) ++whites;
  }
  return std::max(whites - 1, 0);
}

void KeyDown(TypingKeyboard& keyboard, int virtualKey, NoteState& notes) {
  if (virtualKey == kVkTab) {
    if (!keyboard.sustainHeld) {
      keyboard.sustainHeld = true;
      SetTypingSustain(notes, true);
    }
    return;
  }
  if (virtualKey == kVkZ) {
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
  for (const auto& [key, note] : keyboard.pressedKeys) TypingNoteOff(notes, note);
  keyboard.pressedKeys.clear();
  keyboard.sustainHeld = false;
  SetTypingSustain(notes, false);
}

}  // namespace veltrano
