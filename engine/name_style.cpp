#include "engine/name_style.h"

#include <algorithm>

namespace veltrano {
namespace {

// substr stops at the end of the text, so a text shorter than the prefix just compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

constexpr std::string_view kMinus = "\u2212", kDelta = "\u0394", kHalfDiminished = "\u00f8", kDiminished = "\u00b0";

// Every "maj" of a suffix's tail as the triangle ("(maj7)" after a minor or diminished
// head reads "Δ7").
std::string JazzTail(std::string_view tail) {
  std::string text;
  // The brackets go only at the start of the tail: "m(maj7)" ends as "−Δ7". A "maj" elsewhere is
  // replaced by the loop below and keeps what surrounds it.
  if (StartsWith(tail, "(maj7)")) {
    text = std::string(kDelta) + "7";
    tail.remove_prefix(6);
  }
  for (size_t at = 0; at < tail.size();) {
    if (StartsWith(tail.substr(at), "maj")) {
      text += kDelta;
      at += 3;
    } else {
      text += tail[at++];
    }
  }
  return text;
}

}  // namespace

SuffixHeadRead ReadSuffixHead(std::string_view suffix) {
  if (StartsWith(suffix, "m7b5")) return {SuffixHead::HalfDiminished, 4};
  if (StartsWith(suffix, "dim")) return {SuffixHead::Diminished, 3};
  if (StartsWith(suffix, "aug")) return {SuffixHead::Augmented, 3};
  if (StartsWith(suffix, "maj")) return {SuffixHead::Major, 3};
  if (StartsWith(suffix, "m")) return {SuffixHead::Minor, 1};
  return {};
}

std::string StyledSuffix(std::string_view suffix, SuffixHeadRead head, ChordStyle style) {
  if (style == ChordStyle::Standard) return std::string(suffix);
  const bool jazz = style == ChordStyle::Jazz;
  const std::string_view tail = suffix.substr(std::min<size_t>(head.length, suffix.size()));
  switch (head.head) {
    case SuffixHead::HalfDiminished:
      return jazz ? std::string(kHalfDiminished) + "7" + JazzTail(tail) : std::string(suffix);
    case SuffixHead::Diminished: return std::string(kDiminished) + (jazz ? JazzTail(tail) : std::string(tail));
    case SuffixHead::Augmented: {
      std::string text = "+";  // appended, not "+" + a temporary (GCC 12 warns of an overlap there)
      text += jazz ? JazzTail(tail) : std::string(tail);
      return text;
    }
    case SuffixHead::Major:
      if (tail.empty()) return "";  // the major triad: the root alone
      return jazz ? JazzTail(suffix) : std::string(suffix);
    case SuffixHead::Minor: return jazz ? std::string(kMinus) + JazzTail(tail) : std::string(suffix);
    case SuffixHead::Plain: break;
  }
  // The augmented seventh: "+7" in jazz, "7(#5)" on a lead sheet as in Standard.
  if (jazz && suffix == "7(#5)") return "+7";
  return jazz ? JazzTail(suffix) : std::string(suffix);
}

std::string NamedNote(std::string_view spelled, NoteNaming naming) {
  if (spelled.empty() || naming == NoteNaming::English) return std::string(spelled);
  const char letter = spelled[0];
  const std::string_view accidentals = spelled.substr(1);
  if (naming == NoteNaming::German) {
    if (letter != 'B') return std::string(spelled);
    if (accidentals == "b") return "B";  // B flat is B; B natural and every other B are H
    // Only the exact sign "b" gives B, so "Bbb" becomes "Hbb" and "B#" becomes "H#".
    std::string text = "H";
    text += accidentals;
    return text;
  }
  // Starts at La because the index is the letter's distance from 'A': "Bb" has index 1 and gives
  // "Sib".
  static constexpr std::string_view kSyllables[7] = {"La", "Si", "Do", "Re", "Mi", "Fa", "Sol"};
  if (letter < 'A' || letter > 'G') return std::string(spelled);
  return std::string(kSyllables[letter - 'A']) + std::string(accidentals);
}

std::string RestyledSymbol(std::string_view standard, const NameStyle& style) {
  if (style == NameStyle{}) return std::string(standard);
  // Length of the note at the start of a text: a letter A to G and all signs that follow it, or 0
  // when there is none.
  const auto noteLength = [](std::string_view text) {
    if (text.empty() || text[0] < 'A' || text[0] > 'G') return size_t{0};
    size_t n = 1;
    while (n < text.size() && (text[n] == '#' || text[n] == 'b')) ++n;
    return n;
  };
  const size_t rootLength = noteLength(standard);
  // Text that does not start with a note is not a chord symbol and is returned untouched.
  if (rootLength == 0) return std::string(standard);
  std::string_view suffix = standard.substr(rootLength), bass;
  // A bass is a note after the last slash ("6/9" is a suffix of its own).
  const size_t slash = suffix.rfind('/');
  // The note must fill everything after the slash. In "C6/9" the "9" has note length 0 against a
  // size of 1, so the slash stays in the suffix; in "Bbm7b5/Db" both are 2 and Db is the bass.
  if (slash != std::string_view::npos && noteLength(suffix.substr(slash + 1)) == suffix.size() - slash - 1) {
    bass = suffix.substr(slash + 1);
    suffix = suffix.substr(0, slash);
  }
  // "Bbm7b5/Db" in jazz style with German names becomes "B" + "ø7", then "/Db".
  std::string text = NamedNote(standard.substr(0, rootLength), style.notes) + StyledSuffix(suffix, style.chords);
  if (!bass.empty()) {
    text += '/';
    text += NamedNote(bass, style.notes);
  }
  return text;
}

std::string_view ChordStyleId(ChordStyle style) {
  switch (style) {
    case ChordStyle::LeadSheet: return "leadsheet";
    case ChordStyle::Jazz: return "jazz";
    case ChordStyle::Standard: break;
  }
  return "standard";
}

std::string_view NoteNamingId(NoteNaming naming) {
  switch (naming) {
    case NoteNaming::German: return "german";
    case NoteNaming::Solfege: return "solfege";
    case NoteNaming::English: break;
  }
  return "english";
}

// Matches the id exactly, case included. A new style has to be added to this list as well, or its
// id will not be read back.
std::optional<ChordStyle> ChordStyleFromId(std::string_view id) {
  for (ChordStyle style : {ChordStyle::Standard, ChordStyle::LeadSheet, ChordStyle::Jazz})
    if (id == ChordStyleId(style)) return style;
  return std::nullopt;
}

std::optional<NoteNaming> NoteNamingFromId(std::string_view id) {
  for (NoteNaming naming : {NoteNaming::English, NoteNaming::German, NoteNaming::Solfege})
    if (id == NoteNamingId(naming)) return naming;
  return std::nullopt;
}

}  // namespace veltrano
