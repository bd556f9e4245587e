// The 30 keys with scales and signatures, spelling in a key, root spelling with
// secondary dominants and borrowed chords, and the accidental word against a key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/chord_analysis.h"

namespace veltrano {

struct KeyInfo {
  std::string id;
  std::string tonic;
  bool minor = false;
  int accidentals = 0;
  std::vector<std::string> scale;
  std::vector<std::string> parallelMinorScale;
};

// The sign before a note on the staff.
enum class Accidental { None, Natural, Sharp, DoubleSharp, Flat, DoubleFlat };

struct KeySignatureMark {
  Accidental accidental = Accidental::Sharp;  // Sharp or Flat
  int trebleNote = 0;
  int bassNote = 0;
};

const std::vector<KeyInfo>& KeyList();
// The key of an id ("C", "F#m", ...); null for an unknown or empty id. A key is looked up
// once, where it is chosen; everything else takes the KeyInfo (null: no key).
const KeyInfo* FindKey(std::string_view id);
// The tonic with music signs: "C\u266F", "E\u266D"; the words around it are the caller's.
std::string KeyTonicLabel(const KeyInfo& key, NoteNaming naming = NoteNaming::English);
std::vector<KeySignatureMark> KeySignatureMarks(const KeyInfo* key);
std::vector<KeySignatureMark> KeySignatureMarks(std::string_view id);
std::string ScaleNoteFor(const std::vector<std::string>& scale, int pc);
std::string SpellInKey(const KeyInfo* key, int pc);
std::string SpellInKey(std::string_view id, int pc);
// The root's spelling, and which rule chose it: for a secondary dominant or leading-tone
// chord, the index in the key's scale of the note it leads to (else -1).
struct RootSpelling {
  std::string name;
  int secondaryTarget = -1;
};
RootSpelling RootSpellingInKey(const ChordResult& chord, const KeyInfo* key);
RootSpelling RootSpellingInKey(const ChordResult& chord, std::string_view id);
std::string SpellRootInKey(const ChordResult& chord, std::string_view id);
// The sign a spelled note needs against the key's signature (no key: against C major);
// None when the signature already gives it.
Accidental AccidentalAgainstKey(std::string_view noteName, const KeyInfo* key);
// The word of the sign a spelled note needs against the key.
std::string AccidentalWord(std::string_view noteName, const KeyInfo* key);

}  // namespace veltrano
