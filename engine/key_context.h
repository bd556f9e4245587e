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

struct KeySignatureMark {
  std::string kind;  // "sharp" or "flat"
  int trebleNote = 0;
  int bassNote = 0;
};

const std::vector<KeyInfo>& KeyList();
const KeyInfo* FindKey(std::string_view id);
std::string KeyLabel(std::string_view id, std::string_view language);
std::vector<KeySignatureMark> KeySignatureMarks(std::string_view id);
std::string ScaleNoteFor(const std::vector<std::string>& scale, int pc);
bool ChordFitsScale(const ChordResult& chord, const std::vector<std::string>& scale);
std::string SpellInKey(std::string_view id, int pc);
std::string SpellRootInKey(const ChordResult& chord, std::string_view id);
// The same spelling, and which rule chose it: for a secondary dominant or leading-tone
// chord, the index in the key's scale of the note it leads to (else -1).
struct RootSpelling {
  std::string name;
  int secondaryTarget = -1;
};
RootSpelling RootSpellingInKey(const ChordResult& chord, std::string_view id);
std::string AccidentalWord(std::string_view noteName, const KeyInfo* key);

}  // namespace veltrano
