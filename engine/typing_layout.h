// The computer keyboard as a small piano: the home row and the row above it play the
// notes of an octave and a half from a base note. One table serves the typing keyboard,
// its window picture and the self-test. Virtual-key codes are those of the US layout.
#pragma once

#include <map>
#include <span>
#include <string>

namespace veltrano {

struct TypingKey {
  const char* legend;  // lower-case letter or sign on the key cap
  int virtualKey;
  int offset;          // semitones above the base note
};

// The 18 note keys, by ascending offset.
std::span<const TypingKey> TypingKeys();
// Legend -> offset.
const std::map<std::string, int>& LetterOffsets();
// Semitone offset of a note key's virtual-key code; -1 for keys that play nothing.
int KeyOffset(int virtualKey);
// White keys among the first `count` semitones from the base note, less one (the x slot
// of a black key's left neighbour).
int WhiteKeysBelow(int count);

}  // namespace veltrano
