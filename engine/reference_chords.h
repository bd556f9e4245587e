// Reference chords: the rows that the built-in self-test checks and that the unit tests
// share, so both hold the engine to the same cases.
#pragma once

#include <span>

namespace veltrano {

struct ChordNamingCase {
  const char* notes;           // "60 64 67"
  const char* symbol;
  int rootPc = -1;             // -1: not checked
  int bassPc = -1;
  const char* inversion = nullptr;
  const char* alternateA = nullptr;  // DisplayAlternates (no key) must contain these
  const char* alternateB = nullptr;
};

struct KeyDisplayCase {
  const char* notes;
  const char* key;
  const char* display;  // DisplaySymbol in that key
};

std::span<const ChordNamingCase> ReferenceChordNaming();
std::span<const KeyDisplayCase> ReferenceKeyDisplays();

}  // namespace veltrano
