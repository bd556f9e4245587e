// TypingKeyboard: the computer keyboard as a small piano. Keys are identified by the
// virtual-key codes of the US layout (letters 0x41..0x5A, Tab 0x09, ';' 0xBA, '\'' 0xDE);
// the window layer translates toolkit key events into these codes.
#pragma once

#include <cstdint>
#include <map>

#include "engine/typing_layout.h"
#include "input/note_state.h"

namespace veltrano {

constexpr int kVkTab = 0x09;
constexpr int kVkZ = 0x5A;
constexpr int kVkX = 0x58;
constexpr int kVkK = 0x4B;
constexpr int kVkC = 0x43;
constexpr int kVkF10 = 0x79;
constexpr int kVkF11 = 0x7A;
constexpr int kVkF1 = 0x70;
constexpr int kVkEscape = 0x1B;
constexpr int kVkApps = 0x5D;  // the Menu key
constexpr int kVkOem1 = 0xBA;  // ;
constexpr int kVkOem7 = 0xDE;  // '

struct TypingKeyboard {
  std::int32_t baseNote = 60;
  std::map<int, int> pressedKeys;  // virtual key -> note it started
  bool sustainHeld = false;
};

void KeyDown(TypingKeyboard& keyboard, int virtualKey, NoteState& notes);
void KeyUp(TypingKeyboard& keyboard, int virtualKey, NoteState& notes);
void ReleaseAll(TypingKeyboard& keyboard, NoteState& notes);

}  // namespace veltrano
