// Building a frame: one analysis, one root spelling, one spelled name per sounding note,
// and every text the views draw.
#include "display/frame.h"

#include "display/ui_text.h"
#include "engine/chord_degrees.h"
#include "engine/chord_display.h"
#include "engine/note_names.h"
#include "engine/roman_numeral.h"

namespace veltrano {
namespace {

std::string AlternatesLine(const std::vector<std::string>& alternates, Language language) {
  if (alternates.empty()) return "";
  std::string text = UiText(language, Text::Alternate) + ": ";
  for (size_t i = 0; i < alternates.size(); ++i) {
    if (i) text += "  \u00b7  ";
    text += alternates[i];
  }
  return text;
}

}  // namespace

std::string ChordTonesLine(const ChordResult& chord, const std::set<int>& notes, Language language) {
  std::vector<const ChordTone*> order;
  std::vector<bool> used(chord.tones.size(), false);
  for (int note : notes) {
    for (size_t i = 0; i < chord.tones.size(); ++i) {
      if (!used[i] && chord.tones[i].pc == PitchClass(note)) {
        used[i] = true;
        order.push_back(&chord.tones[i]);
      }
    }
  }
  for (size_t i = 0; i < chord.tones.size(); ++i)
    if (!used[i]) order.push_back(&chord.tones[i]);
  std::string text;
  for (const ChordTone* tone : order) {
    const Text role = tone->pc == chord.rootPc ? Text::RoleRoot : tone->pc == chord.bassPc ? Text::RoleBass : Text::RoleTone;
    if (!text.empty()) text += "   ";
    text += DisplayDegreeLabel(*tone, chord) + " " + UiText(language, role);
  }
  return text;
}

namespace {

// The window's state as shown: what a frame takes over when only it changed.
void SetWindowState(ViewFrame& frame, const FrameInput& input) {
  frame.theme = input.theme;
  frame.pinned = input.pinned;
  frame.strip = input.strip;
  frame.inHost = input.inHost;
  frame.focused = input.focused;
  frame.hint = input.showHint && !input.inHost ? UiText(input.language, input.hint) : "";
  frame.deviceText = input.deviceName.empty() ? UiText(input.language, Text::AllDevices) : input.deviceName;
  frame.inputLevelDb = input.inputLevelDb;
  frame.recentChords.clear();
  frame.recentChords.reserve(input.recentChords.size());
  for (const std::string& recent : input.recentChords) frame.recentChords.push_back(RestyledSymbol(recent, input.names));
}

// The same music and the same words: the notes, the key and every naming choice.
bool SameMusic(const FrameInput& a, const FrameInput& b) {
  return a.notes == b.notes && a.named == b.named && a.sustain == b.sustain && a.key == b.key && a.keyDetected == b.keyDetected &&
         a.language == b.language && a.middleC == b.middleC && a.dimmed == b.dimmed && a.figures == b.figures &&
         a.names == b.names && a.transposition == b.transposition;
}

}  // namespace

ViewFrame BuildFrame(const FrameInput& input) {
  ViewFrame frame;
  frame.language = input.language;
  frame.middleC = input.middleC;
  frame.noteNaming = input.names.notes;
  frame.dimmed = input.dimmed;
  SetWindowState(frame, input);
  // A transposing instrument reads its written notes in its written key.
  const KeyInfo* key = WrittenKey(input.key, input.transposition);
  const std::set<int> written = WrittenNotes(input.notes, input.transposition);
  const int shift = WrittenSemitones(input.transposition);
  frame.transposeMark = TranspositionMark(input.transposition);
  frame.keyButtonText = KeyButtonLabel(key, input.language, input.keyDetected, input.names.notes);
  frame.keyButtonShort = input.keyDetected && key != nullptr
                             ? KeyTonicLabel(*key, input.names.notes) + (key->minor ? "m" : "") + " \u2713"
                             : frame.keyButtonText;
  frame.notes = input.notes;
  frame.sustain = input.sustain;
  frame.key = key;
  // Harmony only: the chord is the held harmony's; every sounding note is spelled in it.
  const std::set<int> chordNotes = input.named ? WrittenNotes(*input.named, input.transposition) : written;
  frame.chord = NameChord(chordNotes, input.names.chords);
  if (!frame.chord) return frame;
  const ChordResult& chord = *frame.chord;
  const RootSpelling root = RootSpellingInKey(chord, key);
  frame.rootName = root.name;
  frame.spelled.reserve(written.size());
  for (int note : written) {
    std::string name = SpellChordNote(PitchClass(note), key, chord, root.name);
    std::string shown = NamedNote(name, input.names.notes);
    frame.spelled.push_back({note, std::move(name), std::move(shown)});
  }
  frame.symbol = DisplaySymbol(chord, key, root.name, input.names);
  frame.standardSymbol = input.names == NameStyle{} ? frame.symbol : DisplaySymbol(chord, key, root.name);
  if (IsNamedChord(chord)) frame.numeral = RomanNumeral(chord, key, root, input.figures);
  // Over a bass that is none of its tones, the bass as the symbol spells it.
  const std::string inversion =
      chord.inversionWord == ChordWord::OverBass
          ? FillText(UiText(input.language, Text::WordOverBass),
                     NamedNote(SpellChordNote(chord.bassPc, key, chord, root.name), input.names.notes))
          : ShownWord(input.language, chord.inversionWord, chord.inversion);
  frame.nameLine = ShownWord(input.language, chord.nameWord, chord.name) + "  " + inversion;
  frame.tonesLine = ChordTonesLine(chord, chordNotes, input.language);
  frame.alternatesLine = AlternatesLine(DisplayAlternates(chord, key, root.name, input.names), input.language);
  frame.highlightPc = PitchClass(chord.rootPc - shift);  // the root among the keys that sound
  return frame;
}

ViewFrame NextFrame(const ViewFrame& previous, const FrameInput& before, const FrameInput& input) {
  if (!SameMusic(before, input)) return BuildFrame(input);
  ViewFrame frame = previous;
  SetWindowState(frame, input);
  return frame;
}

// Returns the standard symbol, not the styled one, because BuildFrame restyles the recent chords
// itself.
std::string NamedSymbol(const ViewFrame& frame) {
  return frame.chord && IsNamedChord(*frame.chord) ? frame.standardSymbol : "";
}

}  // namespace veltrano
