// The Roman numeral of a chord in a key ("ii7", "bVI", "V7/V", "vii°7/ii"), following the
// same spelling rules as the chord's root, so numeral and symbol always agree.
#pragma once

#include <string>
#include <string_view>

#include "engine/chord_analysis.h"
#include "engine/key_context.h"

namespace veltrano {

// Empty without a known key, for a single note and for an unclassified set. Accidentals
// are ASCII "b" and "#"; "°" and "ø" are UTF-8. With `figures`, triads and seventh chords
// carry their inversion as figured bass, the stacked figures written side by side in
// ASCII: V, V6, V64; V7, V65, V43, V42 (viiø65, Imaj43, V65/V); other chords and a bass
// outside the chord keep the plain numeral.
std::string RomanNumeral(const ChordResult& chord, const KeyInfo* key, const RootSpelling& root, bool figures = false);
std::string RomanNumeral(const ChordResult& chord, std::string_view keyId, bool figures = false);

}  // namespace veltrano
