// How names are written for a player: the chord symbol style and the note names. The
// engine spells in English letters with "#" and "b"; these turn a spelled name and a
// quality's suffix into the player's way of writing them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltrano {

enum class ChordStyle : std::uint8_t { Standard, LeadSheet, Jazz };
enum class NoteNaming : std::uint8_t { English, German, Solfege };

struct NameStyle {
  ChordStyle chords = ChordStyle::Standard;
  NoteNaming notes = NoteNaming::English;
  bool operator==(const NameStyle&) const = default;
};

// The quality word a named chord's suffix starts with, as the engine writes it (m7b5, dim,
// aug, maj, m), which the numeral turns into its case and mark and a style rewrites, and
// how many characters of the suffix it takes. Read once, where a suffix is made.
enum class SuffixHead : std::uint8_t { Plain, Major, Minor, Diminished, HalfDiminished, Augmented };
struct SuffixHeadRead {
  SuffixHead head = SuffixHead::Plain;
  std::uint8_t length = 0;
};
SuffixHeadRead ReadSuffixHead(std::string_view suffix);

// A named chord's suffix ("maj7", "m7b5", "dim7", "7(#5)") with its head in a style:
// Standard keeps it; Lead sheet writes a major triad as the root alone, diminished as "°"
// and augmented as "+"; Jazz also writes major sevenths as "Δ", minor as "−" and
// half-diminished as "ø7".
std::string StyledSuffix(std::string_view suffix, SuffixHeadRead head, ChordStyle style);
inline std::string StyledSuffix(std::string_view suffix, ChordStyle style) {
  return StyledSuffix(suffix, ReadSuffixHead(suffix), style);
}

// A spelled note ("Bb", "F#", "C", "Ebb") in a naming: German writes B natural as H and
// B flat as B; Solfège writes the letters as fixed-do syllables. Accidentals stay as given.
std::string NamedNote(std::string_view spelled, NoteNaming naming);

// A chord symbol written in Standard with English names ("Bbm7b5/Db", "C6/9") in a style:
// the recent chords are kept that way and shown in the player's.
std::string RestyledSymbol(std::string_view standard, const NameStyle& style);

// The ids of the command line and the settings file: "standard", "leadsheet", "jazz";
// "english", "german", "solfege".
std::string_view ChordStyleId(ChordStyle style);
std::string_view NoteNamingId(NoteNaming naming);
std::optional<ChordStyle> ChordStyleFromId(std::string_view id);
std::optional<NoteNaming> NoteNamingFromId(std::string_view id);

}  // namespace veltrano
