// AnalyzeChord and the display texts on arbitrary note lists and key ids: a non-empty
// symbol for every non-empty list, and only ASCII in the engine's texts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/chord_analysis.h"
#include "engine/chord_degrees.h"
#include "engine/chord_display.h"
#include "engine/key_context.h"

namespace {

void RequireAscii(const std::string& text) {
  // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative and pass
  // the test.
  for (unsigned char c : text)
    if (c >= 0x80) std::abort();
}

}  // namespace

// The first byte modulo 5 is the key id's length, then come the id and four-byte notes, at most
// 64. With 11 bytes and a first byte of 7, the key takes 2 and two notes follow; a shorter
// remainder is ignored.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t keyLength = data[0] % 5;
  if (size < 1 + keyLength) return 0;
  const std::string key(reinterpret_cast<const char*>(data + 1), keyLength);
  std::vector<int> notes;
  for (std::size_t i = 1 + keyLength; i + 4 <= size && notes.size() < 64; i += 4) {
    int n;
    // Copied because data + i may not be aligned for an int. The value is not limited to 0..127,
    // so negative and huge notes reach the analysis too.
    std::memcpy(&n, data + i, 4);
    notes.push_back(n);
  }
  const auto chord = veltrano::AnalyzeChord(std::span<const int>(notes));
  if (notes.empty()) {
    if (chord) std::abort();
    return 0;
  }
  if (!chord || chord->symbol.empty()) std::abort();
  RequireAscii(chord->symbol);
  RequireAscii(chord->name);
  RequireAscii(chord->inversion);
  RequireAscii(veltrano::DisplaySymbol(*chord, key));
  for (const std::string& a : veltrano::DisplayAlternates(*chord, key)) RequireAscii(a);
  for (const veltrano::ChordTone& tone : chord->tones) {
    RequireAscii(veltrano::DisplayDegreeLabel(tone, *chord));
    RequireAscii(veltrano::SpellChordNote(tone.pc, key, *chord));
  }
  if (const veltrano::KeyInfo* found = veltrano::FindKey(key)) (void)veltrano::KeyTonicLabel(*found);
  return 0;
}
