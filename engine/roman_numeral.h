// The Roman numeral of a chord in a key ("ii7", "bVI", "V7/V", "vii°7/ii"), following the
// same spelling rules as the chord's root, so numeral and symbol always agree.
#pragma once

#include <string>
#include <string_view>

#include "engine/chord_analysis.h"
#include "engine/key_context.h"

namespace veltrano {

// Empty without a known key, for a single note and for an unclassified set. Accidentals
// are ASCII "b" and "#"; "°" and "ø" are UTF-8.
std::string RomanNumeral(const ChordResult& chord, const KeyInfo* key, const RootSpelling& root);
std::string RomanNumeral(const ChordResult& chord, std::string_view keyId);

}  // namespace veltrano
