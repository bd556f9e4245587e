// Display texts of a chord result, spelled for the chord's degrees and the key.
#include "engine/chord_display.h"

#include <algorithm>

#include "engine/call_counts.h"
#include "engine/chord_degrees.h"
#include "engine/key_context.h"
#include "engine/note_names.h"

namespace veltrano {
namespace {

const std::string& RootTableName(const ChordResult& chord, int pc) {
  return (IsBlackKey(chord.rootPc) ? FlatNames() : SharpNames())[PitchClass(pc)];
}

std::string BassPart(const ChordResult& chord, std::string_view keyId, const std::string& root) {
  if (chord.bassPc == chord.rootPc) return "";
  std::string bass;
  if (!root.empty()) bass = SpellChordTone(root, chord.bassPc, chord);
  if (bass.empty()) bass = SpellChordNote(chord.bassPc, keyId, chord);
  return "/" + bass;
}

}  // namespace

bool IsNamedChord(const ChordResult& chord) {
  return chord.kind == ChordKind::Named;
}

std::string SymbolSuffix(std::string_view symbol) {
  if (symbol.empty()) return "";
  size_t begin = 1;
  while (begin < symbol.size() && (symbol[begin] == '#' || symbol[begin] == 'b')) ++begin;
  size_t end = symbol.size();
  const size_t slash = symbol.rfind('/');
  if (slash != std::string_view::npos && slash + 1 < symbol.size() && symbol[slash + 1] >= 'A' &&
      symbol[slash + 1] <= 'G')
    end = slash;
  if (end < begin) return "";
  return std::string(symbol.substr(begin, end - begin));
}

std::string SpellChordNote(int pc, std::string_view keyId, const ChordResult& chord) {
  CountCall(EngineCalls().noteSpellings);
  if (chord.kind == ChordKind::SingleNote) return keyId.empty() ? SharpNames()[PitchClass(pc)] : SpellInKey(keyId, pc);
  if (chord.kind == ChordKind::Unclassified) return keyId.empty() ? RootTableName(chord, pc) : SpellInKey(keyId, pc);
  const std::string root = SpellRootInKey(chord, keyId);
  std::string tone = SpellChordTone(root, pc, chord);
  if (!tone.empty()) return tone;
  return keyId.empty() ? RootTableName(chord, pc) : SpellInKey(keyId, pc);
}

std::string DisplaySymbol(const ChordResult& chord, std::string_view keyId) {
  if (chord.kind != ChordKind::Named) {
    std::vector<int> pcs;
    for (const ChordTone& tone : chord.tones) pcs.push_back(tone.pc);
    std::sort(pcs.begin(), pcs.end());
    std::string text;
    for (int pc : pcs) {
      const std::string name = SpellChordNote(pc, keyId, chord);
      if (!text.empty()) text += ' ';
      text += name;
    }
    return text.empty() ? chord.symbol : text;
  }
  const std::string root = SpellRootInKey(chord, keyId);
  return root + SymbolSuffix(chord.symbol) + BassPart(chord, keyId, root);
}

std::vector<std::string> DisplayAlternates(const ChordResult& chord, std::string_view keyId) {
  std::vector<std::string> texts;
  if (!chord.alternates) return texts;
  const std::string root = SpellRootInKey(chord, keyId);
  for (const AlternateName& alternate : *chord.alternates) {
    if (alternate.kind == AlternateKind::Suffix) texts.push_back(root + alternate.suffix + BassPart(chord, keyId, root));
    else if (!alternate.symbol.empty()) texts.push_back(alternate.symbol);
  }
  return texts;
}

}  // namespace veltrano
