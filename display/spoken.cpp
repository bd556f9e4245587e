// Spoken chords: the symbol's parts read as words of the catalog. English words go with
// spaces between them, Chinese ones without.
#include "display/spoken.h"

#include <cctype>
#include <vector>

#include "display/ui_text.h"
#include "engine/chord_display.h"

namespace veltrano {
namespace {

bool Chinese(Language language) { return language == Language::Chinese; }

std::string Join(const std::vector<std::string>& words, Language language) {
  std::string out;
  for (const std::string& word : words) {
    if (word.empty()) continue;
    if (!out.empty() && !Chinese(language)) out += ' ';
    out += word;
  }
  return out;
}

std::string NumberWord(int number, bool ordinal, Language language) {
  struct Row {
    int number;
    Text cardinal, ordinal;
  };
  static constexpr Row kRows[] = {
      {1, Text::SpokenOne, Text::SpokenOne},           {2, Text::SpokenTwo, Text::SpokenSecond},
      {3, Text::SpokenThree, Text::SpokenThird},       {4, Text::SpokenFour, Text::SpokenFourth},
      {5, Text::SpokenFive, Text::SpokenFifth},        {6, Text::SpokenSix, Text::SpokenSixth},
      {7, Text::SpokenSeven, Text::SpokenSeventh},     {9, Text::SpokenNine, Text::SpokenNinth},
      {11, Text::SpokenEleven, Text::SpokenEleventh},  {13, Text::SpokenThirteen, Text::SpokenThirteenth},
  };
  for (const Row& row : kRows)
    if (row.number == number) return UiText(language, ordinal ? row.ordinal : row.cardinal);
  return std::to_string(number);
}

// The words of a suffix or of what follows a numeral's Roman letters. `ordinals`: a
// number that ends the text right after a quality word (or at its start) is an ordinal.
std::string SuffixWords(std::string_view text, Language language, bool ordinals) {
  struct Word {
    std::string_view spelled;
    Text text;
    bool quality;  // a number right after it may be an ordinal
  };
  static constexpr Word kWords[] = {
      {"maj", Text::SpokenMajor, true},   {"dim", Text::SpokenDiminished, true},
      {"aug", Text::SpokenAugmented, true}, {"sus", Text::SpokenSuspended, true},
      {"add", Text::SpokenAdd, false},    {"no", Text::SpokenNo, true},
      {"m", Text::SpokenMinor, true},     {"\u0394", Text::SpokenMajor, true},
      {"\u00f8", Text::SpokenHalfDiminished, true}, {"\u00b0", Text::SpokenDiminished, true},
      {"+", Text::SpokenAugmented, true}, {"\u2212", Text::SpokenMinor, true},
  };
  std::vector<std::string> words;
  bool afterQuality = true;  // the start counts as one
  std::string pendingAccidental;
  size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t end = at;
      while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
      const int number = std::stoi(std::string(text.substr(at, end - at)));
      const bool last = end == text.size() || text.substr(end) == ")";
      // A power chord is "five", its missing fifth "no fifth".
      const bool ordinal = ordinals && pendingAccidental.empty() && afterQuality && last && (number != 5 || !words.empty());
      std::string word = NumberWord(number, ordinal, language);
      if (!pendingAccidental.empty()) word = Join({pendingAccidental, word}, language);
      pendingAccidental.clear();
      words.push_back(word);
      afterQuality = false;
      at = end;
      continue;
    }
    if (c == 'b' || c == '#') {
      pendingAccidental = UiText(language, c == 'b' ? Text::SpokenFlat : Text::SpokenSharp);
      ++at;
      continue;
    }
    bool matched = false;
    for (const Word& word : kWords) {
      if (text.substr(at, word.spelled.size()) != word.spelled) continue;
      words.push_back(UiText(language, word.text));
      afterQuality = word.quality;
      at += word.spelled.size();
      matched = true;
      break;
    }
    if (matched) continue;
    ++at;  // brackets, commas and the slash of 6/9 are not spoken
    afterQuality = false;
  }
  return Join(words, language);
}

// A word that follows a comma: lower case in English ("root position").
std::string AfterComma(std::string word, Language language) {
  if (!Chinese(language) && !word.empty()) word[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
  return word;
}

// The octave of a sounding note as its label writes it (60 is C3 or C4).
int OctaveOf(int note, int middleC) { return note / 12 - 5 + middleC; }

// The degree a numeral starts with, as words ("flat six"), and where the degree ends;
// empty words when it starts with no Roman numeral.
std::vector<std::string> DegreeWords(std::string_view numeral, Language language, size_t& end) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < numeral.size() && (numeral[at] == 'b' || numeral[at] == '#')) {
    words.push_back(UiText(language, numeral[at] == 'b' ? Text::SpokenFlat : Text::SpokenSharp));
    ++at;
  }
  end = at;
  while (end < numeral.size() && std::string_view("IViv").find(numeral[end]) != std::string_view::npos) ++end;
  std::string roman(numeral.substr(at, end - at));
  for (char& c : roman) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static constexpr std::string_view kRomans[] = {"I", "II", "III", "IV", "V", "VI", "VII"};
  int degree = 0;
  for (int i = 0; i < 7; ++i)
    if (roman == kRomans[i]) degree = i + 1;
  if (degree == 0) return {};
  words.push_back(NumberWord(degree, false, language));
  return words;
}

std::string SpokenNumeral(std::string_view numeral, Language language) {
  size_t end = 0;
  const std::vector<std::string> degreeWords = DegreeWords(numeral, language, end);
  if (degreeWords.empty()) return std::string(numeral);
  return Join({FillText(UiText(language, Text::SpokenNumeral), Join(degreeWords, language)),
               SuffixWords(numeral.substr(end), language, false)},
              language);
}

// A numeral with its target (V7/ii): the chord's numeral, then the degree it leads to
// ("numeral five seven of two"; in Chinese the target first, "二级的五级七").
std::string SpokenSecondary(std::string_view numeral, Language language) {
  const size_t slash = numeral.find('/');
  if (slash == std::string_view::npos) return SpokenNumeral(numeral, language);
  const std::string chord = SpokenNumeral(numeral.substr(0, slash), language);
  size_t end = 0;
  const std::vector<std::string> target = DegreeWords(numeral.substr(slash + 1), language, end);
  if (target.empty()) return chord;
  const std::string of = FillText(UiText(language, Text::SpokenOfTarget), Join(target, language));
  return Chinese(language) ? of + chord : Join({chord, of}, language);
}

}  // namespace

std::string SpokenNote(std::string_view name, Language language) {
  if (name.empty()) return "";
  // The letter (or solfege syllable), then its accidentals.
  size_t end = name.size();
  while (end > 1 && (name[end - 1] == '#' || name[end - 1] == 'b')) --end;
  const std::string base(name.substr(0, end));
  const std::string_view signs = name.substr(end);
  Text text;
  if (signs.empty()) return base;
  if (signs == "#") text = Text::SpokenNoteSharp;
  else if (signs == "b") text = Text::SpokenNoteFlat;
  else if (signs == "##") text = Text::SpokenNoteDoubleSharp;
  else if (signs == "bb") text = Text::SpokenNoteDoubleFlat;
  else return std::string(name);
  return FillText(UiText(language, text), base);
}

std::string SpokenSuffix(std::string_view suffix, Language language) {
  return SuffixWords(suffix, language, true);
}

std::string SpokenNotes(const ViewFrame& frame) {
  const Language language = frame.language;
  const std::string comma = UiText(language, Text::SpokenComma);
  std::string list;
  for (const SpelledNote& note : frame.spelled) {
    if (!list.empty()) list += comma;
    list += Join({SpokenNote(note.shown, language), std::to_string(OctaveOf(note.note, frame.middleC))}, language);
  }
  if (list.empty()) list = UiText(language, Text::SpokenNoneSounding);
  if (frame.sustain) list += comma + UiText(language, Text::SpokenSustainOn);
  return FillText(UiText(language, Text::SpokenNotesList), list);
}

std::string SpokenChord(const ViewFrame& frame) {
  const Language language = frame.language;
  if (!frame.chord) return UiText(language, Text::SpokenNoNotes);
  const ChordResult& chord = *frame.chord;
  const std::string comma = UiText(language, Text::SpokenComma);
  if (chord.kind == ChordKind::SingleNote && !frame.spelled.empty()) {
    const SpelledNote& note = frame.spelled.front();
    return Join({SpokenNote(note.shown, language), std::to_string(OctaveOf(note.note, frame.middleC))}, language) +
           comma + AfterComma(ShownWord(language, chord.nameWord, chord.name), language);
  }
  if (!IsNamedChord(chord)) {
    std::string out;
    for (const SpelledNote& note : frame.spelled) out += SpokenNote(note.shown, language) + comma;
    return out + AfterComma(ShownWord(language, chord.nameWord, chord.name), language);
  }
  // The root and the bass as the player names notes; the quality from the suffix (the
  // major triad has none: its name says it).
  const std::string& symbol = frame.standardSymbol;
  const size_t rootEnd = symbol.size() >= 2 && (symbol[1] == '#' || symbol[1] == 'b')
                             ? (symbol.size() >= 3 && symbol[2] == symbol[1] ? 3 : 2)
                             : 1;
  const std::string root = NamedNote(symbol.substr(0, rootEnd), frame.noteNaming);
  std::string quality = chord.suffix.empty() ? UiText(language, Text::SpokenMajor) : SpokenSuffix(chord.suffix, language);
  std::string out = Join({SpokenNote(root, language), quality}, language);
  const size_t slash = symbol.rfind('/');
  if (slash != std::string::npos && slash >= rootEnd + chord.suffix.size())
    out = Join({out, FillText(UiText(language, Text::SpokenOver),
                              SpokenNote(NamedNote(symbol.substr(slash + 1), frame.noteNaming), language))},
               language);
  if (chord.inversionWord != ChordWord::OverBass)  // "over G" is said with the bass above
    out += comma + AfterComma(ShownWord(language, chord.inversionWord, chord.inversion), language);
  if (!frame.numeral.empty()) out += comma + SpokenSecondary(frame.numeral, language);
  return out;
}

}  // namespace veltrano
