// The built-in self-test: chord naming, symbol well-formedness, key spelling, MIDI
// playback note state, the typing-key map, and spelling/staff positions. It spans the
// engine and the note input, so it lives with the program above both.
// Every group reads its expectations from tables so a test can show a wrong row fails.
#pragma once

#include <set>
#include <span>
#include <string>
#include <string_view>

#include "engine/reference_chords.h"

namespace veltrano {

struct ForbiddenFragment {
  const char* text;
  bool longSymbolsOnly;  // looked for only in symbols longer than four characters
};

struct AccidentalWordCase {
  const char* note;
  const char* key;
  const char* word;
};

struct KeySpellingExpectations {
  const char* sharpOrder;
  const char* flatOrder;
  std::span<const KeyDisplayCase> displays;
  std::span<const AccidentalWordCase> words;
};

struct MidiPlaybackExpectations {
  std::set<int> channel1SustainedAfterRelease;
  bool channel0PedalAfterLift;
  bool emptyAfterStop;
};

struct LetterOffsetCase {
  const char* letter;
  int offset;
};

struct WhiteKeysCase {
  int count;
  int whites;
};

enum class SpellingCheck {
  ChordNote,            // SpellChordNote(pc, key, AnalyzeChord(notes)) == text
  SymbolStartsWith,     // DisplaySymbol(AnalyzeChord(notes), key) starts with text
  SpelledMinusSpelled,  // SpelledStep(noteA, nameA) - SpelledStep(noteB, nameB) == number
  SpelledMinusStaff,    // SpelledStep(noteA, nameA) - StaffStep(noteB, sharps) == number
  StaffMinusSpelled,    // StaffStep(noteA, sharps) - SpelledStep(noteB, nameB) == number
  NoteNameWithOctave,   // NoteName(noteA, sharps, octave) == text
  NeedsLedger,          // NeedsLedger(offset of noteA/nameA on staff) == number (0/1)
  LedgerLines,          // LedgerLines(offset of noteA/nameA on staff) == number
};

struct SpellingStaffCase {
  SpellingCheck check;
  const char* notes = "";
  const char* key = "";
  int pc = 0;
  int noteA = 0;
  const char* nameA = "";
  int noteB = 0;
  const char* nameB = "";
  bool bassStaff = false;  // offsets measured from G2 instead of E4
  int number = 0;
  const char* text = "";
};

struct SelfTestExpectations {
  std::span<const ChordNamingCase> chordNaming;
  std::span<const ForbiddenFragment> forbidden;
  KeySpellingExpectations keySpelling;
  MidiPlaybackExpectations midiPlayback;
  std::span<const LetterOffsetCase> letterOffsets;
  std::span<const WhiteKeysCase> whiteKeys;
  std::span<const SpellingStaffCase> spelling;
};

const SelfTestExpectations& DefaultSelfTestExpectations();

bool RunKeySpellingGroup(const KeySpellingExpectations& expectations);
bool RunMidiPlaybackGroup(const MidiPlaybackExpectations& expectations);

struct SelfTestReport {
  bool passed = false;
  std::string groupFailures;  // a line for each failed sub-suite that reports itself
  const char* verdict = "";   // kSelfTestPassed or kSelfTestFailed
};

// Runs every group.
SelfTestReport RunSelfTestWith(const SelfTestExpectations& expectations);

inline constexpr const char* kSelfTestPassed = "Chord engine self-test passed";
inline constexpr const char* kSelfTestFailed = "Chord engine self-test failed";

}  // namespace veltrano
