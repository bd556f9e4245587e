// Self-test groups A to F and their shipped expectation tables.
#include "app/self_test.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/chord_analysis.h"
#include "engine/chord_dictionary.h"
#include "engine/chord_display.h"
#include "engine/key_context.h"
#include "engine/note_names.h"
#include "engine/reference_chords.h"
#include "input/note_state.h"
#include "input/typing_keyboard.h"

namespace veltrano {
namespace {

// Reads whole numbers out of free text: strtol skips leading blanks and leaves `end` behind the
// digits, so "60 63 67 70" gives four notes. Text without a number gives an empty list.
std::vector<int> ParseNotes(const char* text) {
  std::vector<int> notes;
  const char* p = text;
  while (*p) {
    char* end = nullptr;
    const long value = std::strtol(p, &end, 10);
    // No number starts here, as at a trailing blank or a stray letter. Stepping over one character
    // is what keeps the loop from standing still.
    if (end == p) {
      ++p;
      continue;
    }
    notes.push_back(static_cast<int>(value));
    p = end;
  }
  return notes;
}

std::optional<ChordResult> Analyze(const char* notes) {
  const std::vector<int> list = ParseNotes(notes);
  return AnalyzeChord(std::span<const int>(list));
}

// Triad on scale degree d, root at pitch class + 48, third and fifth stacked above.
std::vector<int> ScaleTriad(const std::vector<std::string>& scale, size_t d) {
  const int root = PitchClassOfName(scale[d]);
  const int third = PitchClassOfName(scale[(d + 2) % 7]);
  const int fifth = PitchClassOfName(scale[(d + 4) % 7]);
  // Mod lifts an interval that crosses the octave back above the root. On B in C major the pitch
  // classes are 11, 2 and 5, so the third is Mod(-9, 12) = 3 and the fifth Mod(-6, 12) = 6, giving
  // 59, 62, 65.
  return {root + 48, root + 48 + Mod(third - root, 12), root + 48 + Mod(fifth - root, 12)};
}

const ForbiddenFragment kForbidden[] = {{"sus27", true}, {"sus47", true}, {"aug7", false}, {")(", false}};

// The word tells how a note departs from the key signature, not which accidental its name carries:
// Ab major already flattens B and D, so the plain letters there need a natural.
const AccidentalWordCase kAccidentalWords[] = {
    {"F##", "G#m", "double-sharp"}, {"Bbb", "Ab", "double-flat"}, {"B", "Ab", "natural"},
    {"D", "Ab", "natural"},         {"A#", "Bb", "sharp"},
};

// Semitones above the letter a. The home row follows the white keys (0, 2, 4, 5, 7, 9, 11, 12) and
// the row above supplies the black ones between them.
const LetterOffsetCase kLetterOffsets[] = {
    {"a", 0},  {"w", 1},  {"s", 2},  {"e", 3},  {"d", 4},  {"f", 5},  {"t", 6},  {"g", 7},  {"y", 8},
    {"h", 9},  {"u", 10}, {"j", 11}, {"k", 12}, {"o", 13}, {"l", 14}, {"p", 15}, {";", 16}, {"'", 17},
};

const WhiteKeysCase kWhiteKeys[] = {{13, 7}, {15, 8}};

using C = SpellingCheck;
// Each row fills only the fields its check reads; the rest keep the struct's defaults. Staff
// distances count letters, not semitones: 64 as E and 65 as E# share a step, so their difference
// is 0, while B at 59 lies nine steps above G at 43.
const SpellingStaffCase kSpelling[] = {
    {.check = C::ChordNote, .notes = "60 63 67 70", .pc = 3, .text = "Eb"},
    {.check = C::ChordNote, .notes = "60 63 67 70", .pc = 10, .text = "Bb"},
    {.check = C::ChordNote, .notes = "60 63 67 70", .key = "C", .pc = 3, .text = "Eb"},
    {.check = C::ChordNote, .notes = "60 63 67 70", .key = "C", .pc = 10, .text = "Bb"},
    {.check = C::ChordNote, .notes = "61 65 66 71", .key = "D", .pc = 1, .text = "C#"},
    {.check = C::ChordNote, .notes = "61 65 66 71", .key = "D", .pc = 5, .text = "E#"},
    {.check = C::ChordNote, .notes = "61 65 66 71", .key = "D", .pc = 6, .text = "F#"},
    {.check = C::ChordNote, .notes = "61 65 66 71", .key = "D", .pc = 11, .text = "B"},
    {.check = C::SymbolStartsWith, .notes = "61 65 66 71", .key = "D", .text = "F#"},
    {.check = C::SpelledMinusSpelled, .noteA = 64, .nameA = "E", .noteB = 65, .nameB = "E#", .number = 0},
    {.check = C::SpelledMinusSpelled, .noteA = 72, .nameA = "C", .noteB = 71, .nameB = "Cb", .number = 0},
    {.check = C::ChordNote, .notes = "61", .pc = 1, .text = "C#"},
    {.check = C::SpelledMinusStaff, .noteA = 61, .nameA = "C#", .noteB = 61, .number = 0},
    {.check = C::SpelledMinusStaff, .noteA = 48, .nameA = "C", .noteB = 48, .number = 0},
    {.check = C::NoteNameWithOctave, .noteA = 60, .text = "C3"},
    {.check = C::StaffMinusSpelled, .noteA = 64, .noteB = 60, .nameB = "C", .number = 2},
    {.check = C::SpelledMinusStaff, .noteA = 59, .nameA = "B", .noteB = 43, .number = 9},
    {.check = C::NeedsLedger, .noteA = 60, .nameA = "C", .number = 1},
    {.check = C::NeedsLedger, .noteA = 59, .nameA = "B", .bassStaff = true, .number = 0},
    {.check = C::LedgerLines, .noteA = 60, .nameA = "C", .number = 1},
    {.check = C::LedgerLines, .noteA = 81, .nameA = "A", .number = 1},
    {.check = C::LedgerLines, .noteA = 84, .nameA = "C", .number = 2},
    {.check = C::LedgerLines, .noteA = 40, .nameA = "E", .bassStaff = true, .number = 1},
    {.check = C::LedgerLines, .noteA = 36, .nameA = "C", .bassStaff = true, .number = 2},
    {.check = C::LedgerLines, .noteA = 59, .nameA = "B", .bassStaff = true, .number = 0},
    {.check = C::SpelledMinusStaff, .noteA = 43, .nameA = "G", .noteB = 43, .number = 0},
};

// Holds one key to its signature, then to the spelling of the triads on its own scale, of the
// diminished triads leading to them and, in a major key, of three triads from the parallel minor.
// The first mismatch ends it.
bool KeySpellingForKey(const KeyInfo& key, const KeySpellingExpectations& expectations) {
  const int count = std::abs(key.accidentals);
  if (static_cast<int>(KeySignatureMarks(key.id).size()) != count) return false;
  // A key without accidentals takes the flat order here, which does no harm because a count of 0
  // marks no letter.
  const char* order = key.accidentals > 0 ? expectations.sharpOrder : expectations.flatOrder;
  const int sign = key.accidentals > 0 ? 1 : -1;
  for (const std::string& note : key.scale) {
    // Only the first `count` letters of the order are altered. With two sharps that is "FC", so F
    // and C must each carry one sharp and the other five letters none. A minor scale with a raised
    // seventh would fail here.
    const bool marked = count > 0 && std::strchr(std::string(order, 0, count).c_str(), note[0]) != nullptr;
    if (AccidentalCount(note) != (marked ? sign : 0)) return false;
    // A note of the key's own scale is covered by the signature, so it must get no accidental
    // word.
    if (!AccidentalWord(note, &key).empty()) return false;
  }
  for (size_t d = 0; d < 7; ++d) {
    const std::vector<int> triad = ScaleTriad(key.scale, d);
    const std::optional<ChordResult> chord = AnalyzeChord(std::span<const int>(triad));
    if (!chord || SpellRootInKey(*chord, key.id) != key.scale[d]) return false;
    for (size_t i = 0; i < 3; ++i) {
      // Steps of two through the scale give root, third and fifth, in the same order as ScaleTriad
      // stacks them; % 7 wraps past the last degree.
      const std::string& expected = key.scale[(d + 2 * i) % 7];
      if (SpellChordNote(PitchClassOfName(expected), key.id, *chord) != expected) return false;
    }
    // A diminished triad does not serve as a key centre, so no leading chord is tried for it.
    if (chord->qualityFlags & kDiminishedTriad) continue;
    // Builds the diminished triad a semitone below the degree. For D in C major `below` is 1 and
    // the notes are 49, 52, 55; for C, Mod turns -1 into 11.
    const int below = Mod(PitchClassOfName(key.scale[d]) - 1, 12);
    const std::vector<int> dim = {below + 48, below + 51, below + 54};
    const std::optional<ChordResult> dimChord = AnalyzeChord(std::span<const int>(dim));
    if (!dimChord) return false;
    const std::string root = SpellRootInKey(*dimChord, key.id);
    // The root must take the previous letter as well as the right pitch: the chord leading to D
    // has to be C#, since Db would sound the same but use D's own letter.
    if (LetterIndex(root) != Mod(LetterIndex(key.scale[d]) - 1, 7) || PitchClassOfName(root) != below) return false;
  }
  if (!key.minor) {
    // Zero-based degrees, so these are the third, sixth and seventh of the parallel minor: Eb, Ab
    // and Bb in C major. They must keep their minor-scale names although the major key is passed.
    for (size_t d : {size_t{2}, size_t{5}, size_t{6}}) {
      const std::vector<int> triad = ScaleTriad(key.parallelMinorScale, d);
      const std::optional<ChordResult> chord = AnalyzeChord(std::span<const int>(triad));
      if (!chord || SpellRootInKey(*chord, key.id) != key.parallelMinorScale[d]) return false;
    }
  }
  return true;
}

// Counts steps from the staff's bottom line, 43 on the bass staff and 64 on the treble. Middle C,
// 60, is two steps below the treble line, giving -2 and one ledger line; A at 81 gives 10, one
// line above.
int StaffOffset(int note, const char* name, bool bassStaff) {
  return SpelledStep(note, name) - StaffStep(bassStaff ? 43 : 64, false);
}

// Notes that yield no chord make the case fail, and `chord &&` must stay first because the
// optional is dereferenced after it.
bool SpellingCaseHolds(const SpellingStaffCase& c) {
  switch (c.check) {
    case SpellingCheck::ChordNote: {
      const std::optional<ChordResult> chord = Analyze(c.notes);
      return chord && SpellChordNote(c.pc, c.key, *chord) == c.text;
    }
    case SpellingCheck::SymbolStartsWith: {
      const std::optional<ChordResult> chord = Analyze(c.notes);
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      return chord && DisplaySymbol(*chord, c.key).rfind(c.text, 0) == 0;
    }
    case SpellingCheck::SpelledMinusSpelled:
      return SpelledStep(c.noteA, c.nameA) - SpelledStep(c.noteB, c.nameB) == c.number;
    case SpellingCheck::SpelledMinusStaff:
      return SpelledStep(c.noteA, c.nameA) - StaffStep(c.noteB, false) == c.number;
    case SpellingCheck::StaffMinusSpelled:
      return StaffStep(c.noteA, false) - SpelledStep(c.noteB, c.nameB) == c.number;
    case SpellingCheck::NoteNameWithOctave:
      return NoteName(c.noteA, false, true) == c.text;
    case SpellingCheck::NeedsLedger:
      return NeedsLedger(StaffOffset(c.noteA, c.nameA, c.bassStaff)) == (c.number != 0);
    case SpellingCheck::LedgerLines:
      return LedgerLines(StaffOffset(c.noteA, c.nameA, c.bassStaff)) == c.number;
  }
  return false;
}

// Compares each chord with its row. A negative pitch class or a null pointer in the row means that
// property is not checked; the symbol always is.
bool RunChordNamingGroup(std::span<const ChordNamingCase> cases) {
  bool ok = true;
  for (const ChordNamingCase& c : cases) {
    const std::optional<ChordResult> chord = Analyze(c.notes);
    if (!chord || chord->symbol != c.symbol) {
      ok = false;
      continue;
    }
    if (c.rootPc >= 0 && chord->rootPc != c.rootPc) ok = false;
    if (c.bassPc >= 0 && chord->bassPc != c.bassPc) ok = false;
    if (c.inversion != nullptr && chord->inversion != c.inversion) ok = false;
    if (c.alternateA != nullptr || c.alternateB != nullptr) {
      // Both wanted names must be among the alternates, in whatever order and with others allowed
      // beside them.
      const std::vector<std::string> alternates = DisplayAlternates(*chord, "");
      for (const char* wanted : {c.alternateA, c.alternateB}) {
        if (wanted == nullptr) continue;
        bool found = false;
        for (const std::string& a : alternates) found = found || a == wanted;
        if (!found) ok = false;
      }
    }
  }
  return ok;
}

// Tries each set of three to six pitch classes, 2431 in all, and demands a chord without forbidden
// text for each. Bit i stands for note 60 + i, so the lowest set bit is the bass and only this
// close voicing is covered.
bool RunWellFormednessGroup(std::span<const ForbiddenFragment> fragments) {
  for (unsigned mask = 1; mask < 4096; ++mask) {
    const int size = std::popcount(mask);
    if (size < 3 || size > 6) continue;
    std::vector<int> notes;
    for (int i = 0; i < 12; ++i)
      if (mask & (1u << i)) notes.push_back(60 + i);
    const std::optional<ChordResult> chord = AnalyzeChord(std::span<const int>(notes));
    if (!chord) return false;
    for (const ForbiddenFragment& fragment : fragments) {
      if (fragment.longSymbolsOnly && chord->symbol.size() <= 4) continue;
      if (chord->symbol.find(fragment.text) != std::string::npos) return false;
    }
  }
  return true;
}

// Checks that the listed letters have their offsets; further letters in the map would go
// unnoticed.
bool RunTypingMapGroup(std::span<const LetterOffsetCase> offsets, std::span<const WhiteKeysCase> whites) {
  const std::map<std::string, int>& map = LetterOffsets();
  for (const LetterOffsetCase& c : offsets) {
    const auto found = map.find(c.letter);
    if (found == map.end() || found->second != c.offset) return false;
  }
  for (const WhiteKeysCase& c : whites)
    if (WhiteKeysBelow(c.count) != c.whites) return false;
  return true;
}

bool RunSpellingStaffGroup(std::span<const SpellingStaffCase> cases) {
  for (const SpellingStaffCase& c : cases)
    if (!SpellingCaseHolds(c)) return false;
  return true;
}

}  // namespace

const SelfTestExpectations& DefaultSelfTestExpectations() {
  // Filled by position, so the order must follow the struct's members. The spans own nothing: the
  // tables behind them have to live as long as this static object.
  static const SelfTestExpectations expectations = {
      ReferenceChordNaming(),
      kForbidden,
      {"FCGDAEB", "BEADGCF", ReferenceKeyDisplays(), kAccidentalWords},
      {{60}, true, true},
      kLetterOffsets,
      kWhiteKeys,
      kSpelling,
  };
  return expectations;
}

bool RunKeySpellingGroup(const KeySpellingExpectations& expectations) {
  for (const KeyInfo& key : KeyList())
    if (!KeySpellingForKey(key, expectations)) return false;
  for (const KeyDisplayCase& c : expectations.displays) {
    const std::optional<ChordResult> chord = Analyze(c.notes);
    if (!chord || DisplaySymbol(*chord, c.key) != c.display) return false;
  }
  for (const AccidentalWordCase& c : expectations.words)
    if (AccidentalWord(c.note, FindKey(c.key)) != c.word) return false;
  return true;
}

// Plays a short script on two channels to show that notes and pedals do not leak between them. The
// order matters: channel 0 releases its note before its pedal goes down, so nothing there may be
// sustained.
bool RunMidiPlaybackGroup(const MidiPlaybackExpectations& expectations) {
  ChannelMap channels;
  NoteOn(channels[0], 60);
  NoteOn(channels[1], 60);
  NoteOff(channels[0], 60);
  channels[0].pedalDown = true;
  // The low four bits of the status byte are the channel. 0x80 releases a note channel 0 does not
  // hold, controller 64 presses channel 1's pedal, and a note-on with velocity 0 counts as a
  // release, which moves 60 from held to sustained.
  ApplyChannelMessage(channels, 0x80, 62, 0);
  ApplyChannelMessage(channels, 0xB1, 64, 127);
  ApplyChannelMessage(channels, 0x91, 60, 0);
  if (!channels[0].held.empty() || !channels[0].sustained.empty()) return false;
  if (!channels[1].held.empty() || channels[1].sustained != expectations.channel1SustainedAfterRelease) return false;
  // Lifting channel 1's pedal must drop its sustained note and leave channel 0's pedal alone.
  ApplyChannelMessage(channels, 0xB1, 64, 0);
  if (channels[0].pedalDown != expectations.channel0PedalAfterLift) return false;
  if (channels[1].pedalDown || !channels[1].sustained.empty()) return false;
  // 0xFC is the MIDI Stop message, which belongs to no channel and so concerns the whole map.
  ApplyChannelMessage(channels, 0xFC, 0, 0);
  return channels.empty() == expectations.emptyAfterStop;
}

SelfTestReport RunSelfTestWith(const SelfTestExpectations& expectations) {
  bool ok = RunChordNamingGroup(expectations.chordNaming);
  // The call stands before `&& ok` so that it runs even after an earlier failure; the other order
  // would skip it.
  ok = RunWellFormednessGroup(expectations.forbidden) && ok;
  const bool keys = RunKeySpellingGroup(expectations.keySpelling);
  const bool midi = RunMidiPlaybackGroup(expectations.midiPlayback);
  ok = keys && midi && ok;
  ok = RunTypingMapGroup(expectations.letterOffsets, expectations.whiteKeys) && ok;
  ok = RunSpellingStaffGroup(expectations.spelling) && ok;
  SelfTestReport report;
  report.passed = ok;
  // Only these two groups add a line of their own; a failure in the others shows in the verdict
  // alone.
  if (!keys) report.groupFailures += "Major/minor key spelling self-test failed\n";
  if (!midi) report.groupFailures += "MIDI playback self-test failed\n";
  report.verdict = ok ? kSelfTestPassed : kSelfTestFailed;
  return report;
}

}  // namespace veltrano
