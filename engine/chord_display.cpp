// Display texts of a chord result, spelled for the chord's degrees and the key.
#include "engine/chord_display.h"

#include <algorithm>

#include "engine/call_counts.h"
#include "engine/chord_degrees.h"
#include "engine/key_context.h"
#include "engine/note_names.h"

namespace veltrano {
namespace {

// Writes a finished ChordResult as text, spelled for a key and styled for display. The overloads
// that take a key id look up the key and the root's spelling, then pass both to the overloads that
// do the work. A named chord becomes root, suffix and bass; other kinds become a list of their
// notes. Notes of a named chord are spelled by degree from the root first, and otherwise from the
// key or, with a null key, from a fixed name table.
const std::string& RootTableName(const ChordResult& chord, int pc) {
  return (IsBlackKey(chord.rootPc) ? FlatNames() : SharpNames())[PitchClass(pc)];
}

std::string BassPart(const ChordResult& chord, const KeyInfo* key, std::string_view root, NoteNaming naming) {
  if (chord.bassPc == chord.rootPc) return "";
  const std::string bass = SpellChordNote(chord.bassPc, key, chord, root);
  std::string part = "/";
  part += NamedNote(bass, naming);
  return part;
}

}  // namespace

bool IsNamedChord(const ChordResult& chord) {
  return chord.kind == ChordKind::Named;
}

std::string SpellChordNote(int pc, const KeyInfo* key, const ChordResult& chord, std::string_view root) {
  CountCall(EngineCalls().noteSpellings);
  if (chord.kind == ChordKind::SingleNote) return key == nullptr ? SharpNames()[PitchClass(pc)] : SpellInKey(key, pc);
  if (chord.kind == ChordKind::Unclassified) return key == nullptr ? RootTableName(chord, pc) : SpellInKey(key, pc);
  if (chord.kind == ChordKind::Interval && pc == chord.rootPc) return root.empty() ? RootTableName(chord, pc) : std::string(root);
  // A bass that is none of the chord's tones is a note of its own: in the key, or with no
  // key on the side of the root's accidental.
  if (chord.inversionWord == ChordWord::OverBass && PitchClass(pc) == chord.bassPc)
    return key != nullptr ? SpellInKey(key, pc) : (root.find('#') != std::string_view::npos ? SharpNames() : FlatNames())[PitchClass(pc)];
  std::string tone = SpellChordTone(root, pc, chord);
  if (!tone.empty()) return tone;
  return key == nullptr ? RootTableName(chord, pc) : SpellInKey(key, pc);
}

std::string DisplaySymbol(const ChordResult& chord, const KeyInfo* key, std::string_view root, const NameStyle& style) {
  if (chord.kind == ChordKind::Interval && chord.tones.size() == 2) {
    return NamedNote(SpellChordNote(chord.tones[0].pc, key, chord, root), style.notes) + "\u2013" +
           NamedNote(SpellChordNote(chord.tones[1].pc, key, chord, root), style.notes);
  }
  if (chord.kind != ChordKind::Named) {
    std::vector<int> pcs;
    for (const ChordTone& tone : chord.tones) pcs.push_back(tone.pc);
    std::sort(pcs.begin(), pcs.end());
    std::string text;
    for (int pc : pcs) {
      const std::string name = NamedNote(SpellChordNote(pc, key, chord, root), style.notes);
      if (!text.empty()) text += ' ';
      text += name;
    }
    return text.empty() ? chord.symbol : text;
  }
  return NamedNote(root, style.notes) + StyledSuffix(chord.suffix, {chord.suffixHead, chord.suffixHeadLength}, style.chords) + BassPart(chord, key, root, style.notes);
}

std::vector<std::string> DisplayAlternates(const ChordResult& chord, const KeyInfo* key, std::string_view root,
                                           const NameStyle& style) {
  std::vector<std::string> texts;
  if (!chord.alternates) return texts;
  for (const AlternateName& alternate : *chord.alternates) {
    if (alternate.kind == AlternateKind::Suffix) {
      texts.push_back(NamedNote(root, style.notes) + StyledSuffix(alternate.suffix, style.chords) +
                      BassPart(chord, key, root, style.notes));
    } else if (!alternate.symbol.empty()) {
      // The default style shows the stored symbol as it is. Another style rebuilds it from its
      // parts, which keep the spelling AddAlternates gave them, whatever the key.
      texts.push_back(style == NameStyle{} || alternate.symbolRoot.empty()
                          ? alternate.symbol
                          : NamedNote(alternate.symbolRoot, style.notes) + StyledSuffix(alternate.symbolSuffix, style.chords) +
                                "/" + NamedNote(alternate.symbolBass, style.notes));
    }
  }
  return texts;
}

std::string DisplaySymbol(const ChordResult& chord, std::string_view keyId, const NameStyle& style) {
  const KeyInfo* key = FindKey(keyId);
  // The name is passed as a view inside the same expression, so even a temporary spelling lives
  // until the call returns.
  return DisplaySymbol(chord, key, RootSpellingInKey(chord, key).name, style);
}

std::vector<std::string> DisplayAlternates(const ChordResult& chord, std::string_view keyId) {
  const KeyInfo* key = FindKey(keyId);
  return DisplayAlternates(chord, key, RootSpellingInKey(chord, key).name);
}

std::string SpellChordNote(int pc, std::string_view keyId, const ChordResult& chord) {
  const KeyInfo* key = FindKey(keyId);
  const bool rooted = chord.kind == ChordKind::Named || chord.kind == ChordKind::Interval;
  return SpellChordNote(pc, key, chord, rooted ? RootSpellingInKey(chord, key).name : "");
}

}  // namespace veltrano
