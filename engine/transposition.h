// Transposing instruments: what a B-flat, E-flat or F instrument reads for the notes that
// sound. The written pitch lies a major second (B-flat), a major sixth (E-flat) or a
// perfect fifth (F) above the sound, in the key as far round the circle of fifths.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/key_context.h"

namespace veltrano {

enum class Transposition : std::uint8_t { Concert, Bb, Eb, F };

// Semitones from the sound up to the written note: 0, 2, 9, 7.
int WrittenSemitones(Transposition transposition);
// The written notes of sounding ones (those that would lie above MIDI 127 are left out).
std::set<int> WrittenNotes(const std::set<int>& sounding, Transposition transposition);
// The key a player of the instrument reads for a concert key (null stays null): E-flat
// major is F major for a B-flat instrument; a key beyond seven sharps or flats becomes its
// enharmonic twin (C-sharp major: E-flat major, not D-sharp).
const KeyInfo* WrittenKey(const KeyInfo* concert, Transposition transposition);
// The instrument's mark with music signs: "", "B\u266D", "E\u266D", "F".
std::string TranspositionMark(Transposition transposition);
// The ids of the command line and the settings file: "concert", "Bb", "Eb", "F".
std::string_view TranspositionId(Transposition transposition);
std::optional<Transposition> TranspositionFromId(std::string_view id);

}  // namespace veltrano
