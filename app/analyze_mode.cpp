// The --analyze mode: strict note-list reading and the JSON rendering of a chord.
#include "app/analyze_mode.h"

#include <cstdio>
#include <iostream>
#include <set>
#include <nlohmann/json.hpp>

#include "app/name_options.h"
#include "app/console.h"
#include "platform/process.h"
#include "engine/chord_analysis.h"
#include "engine/chord_degrees.h"
#include "display/ui_text.h"
#include "engine/chord_display.h"
#include "engine/key_context.h"
#include "engine/note_names.h"
#include "engine/roman_numeral.h"

namespace veltrano {
namespace {

using Json = OrderedJson;

// Joined into the parse errors and the missing-argument message, so the range it states has to
// agree with the checks in ParseAnalyzeNotes.
constexpr const char* kNotesRule = "notes are comma-separated whole numbers 0..127, for example 60,64,67";

// A '\r' is stripped only at the end, where std::getline leaves it on a line that ends in CRLF.
// The result is a view into the caller's text and lives no longer than that text.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string ValidKeyIds() {
  std::string ids;
  for (const KeyInfo& key : KeyList()) {
    if (!ids.empty()) ids += ' ';
    ids += key.id;
  }
  return ids;
}

std::string UnknownKeyMessage(std::string_view id) {
  return "unknown key \"" + Printable(id) + "\"; valid keys: " + ValidKeyIds();
}

// The indent of -1 keeps the object on one line, which the line-per-list output depends on. With
// the library's default strict handler, a string holding invalid UTF-8 would throw instead.
std::string Dump(const OrderedJson& json) { return json.dump(-1, ' ', false, OrderedJson::error_handler_t::replace); }

// `members` is a capacity and not a limit: AnalyzeJsonLine asks for 4 and still appends "written"
// as a fifth.
OrderedJson JsonObject(size_t members) {
  OrderedJson object = OrderedJson::object();
  object.get_ref<OrderedJson::object_t&>().reserve(members);
  return object;
}

// Appends straight to the vector beneath the ordered object, without the search for an equal name
// that operator[] makes. A name added twice would therefore be written twice.
void Add(OrderedJson& object, const char* name, OrderedJson value) {
  object.get_ref<OrderedJson::object_t&>().emplace_back(name, std::move(value));
}

// Order and repeats in the text don't matter: "67, 60,64,60" gives 60, 64, 67. The notes are
// filled in only after the whole text has passed, so a result with an error has no notes.
NoteListParse ParseAnalyzeNotes(std::string_view text) {
  NoteListParse parse;
  // Blank text has to leave here, because the loop would report it as an empty note.
  if (Trim(text).empty()) return parse;
  std::vector<bool> seen(128, false);
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string_view raw = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const std::string_view piece = Trim(raw);
    // Catches "60,,64" and also a trailing comma: after "60," the start equals the text's length,
    // which substr allows, and the piece is empty.
    if (piece.empty()) {
      parse.error = "empty note in \"" + Printable(text) + "\" (" + kNotesRule + ")";
      return parse;
    }
    int value = 0;
    for (char c : piece) {
      if (c < '0' || c > '9') {
        parse.error = "bad note \"" + Printable(piece) + "\" (" + kNotesRule + ")";
        return parse;
      }
      // Digits stop counting once the value is past 127, so it never exceeds 1279 and a long
      // number cannot overflow. "1280" stays at 128 and is refused below, while the loop still
      // looks for a character that is not a digit.
      if (value <= 127) value = value * 10 + (c - '0');
    }
    if (value > 127) {
      parse.error = "note \"" + Printable(piece) + "\" is out of range (" + kNotesRule + ")";
      return parse;
    }
    seen[static_cast<size_t>(value)] = true;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Reading the flags upwards is what makes the notes ascending and distinct.
  for (int n = 0; n < 128; ++n)
    if (seen[static_cast<size_t>(n)]) parse.notes.push_back(n);
  return parse;
}

std::string AnalyzeJsonLine(const std::vector<int>& notes, std::string_view keyId, bool figures,
                            const std::optional<NameStyle>& style, Transposition transposition) {
  Json line = JsonObject(4);
  Add(line, "notes", notes);
  Add(line, "key", std::string(keyId));
  Add(line, "keyLabel", KeyLabelText(FindKey(keyId), Language::English));
  const ChordStyle reading = style ? style->chords : ChordStyle::Standard;
  const std::optional<ChordResult> chord = NameChord(std::span<const int>(notes), reading);
  Add(line, "chord", chord ? ChordJson(notes, keyId, *chord, figures, style) : OrderedJson(nullptr));
  if (transposition != Transposition::Concert) {
    const std::set<int> writtenSet = WrittenNotes(std::set<int>(notes.begin(), notes.end()), transposition);
    const std::vector<int> written(writtenSet.begin(), writtenSet.end());
    const KeyInfo* key = WrittenKey(FindKey(keyId), transposition);
    Json w = JsonObject(6);
    Add(w, "instrument", std::string(TranspositionId(transposition)));
    Add(w, "notes", written);
    Add(w, "key", key != nullptr ? key->id : std::string());
    const std::optional<ChordResult> shown = NameChord(std::span<const int>(written), reading);
    if (shown) {
      const std::string root = RootSpellingInKey(*shown, key).name;
      Add(w, "display", DisplaySymbol(*shown, key, root));
      if (style) Add(w, "styled", DisplaySymbol(*shown, key, root, *style));
      Json names = Json::array();
      for (int n : written) names.push_back(NamedNote(SpellChordNote(PitchClass(n), key, *shown, root), style ? style->notes : NoteNaming::English));
      Add(w, "noteNames", std::move(names));
    } else {
      Add(w, "display", OrderedJson(nullptr));
    }
    Add(line, "written", std::move(w));
  }
  return Dump(line);
}

OrderedJson ChordJson(const std::vector<int>& notes, std::string_view keyId, const ChordResult& result, bool figures,
                      const std::optional<NameStyle>& style) {
  const ChordResult* chord = &result;
  // The key resolved and the root spelled once, as the window's frame does.
  const KeyInfo* key = FindKey(keyId);
  const RootSpelling root = RootSpellingInKey(*chord, key);
  const bool rooted = chord->kind == ChordKind::Named || chord->kind == ChordKind::Interval;
  const std::string spellRoot = rooted ? root.name : "";
  Json c = JsonObject(15);
  Add(c, "symbol", chord->symbol);
  Add(c, "display", DisplaySymbol(*chord, key, root.name));
  if (style) Add(c, "styled", DisplaySymbol(*chord, key, root.name, *style));
  Add(c, "name", chord->name);
  Add(c, "inversion", chord->inversion);
  const std::string roman = RomanNumeral(*chord, key, root, figures);
  Add(c, "roman", roman.empty() ? OrderedJson(nullptr) : OrderedJson(roman));
  Add(c, "rootPc", chord->rootPc);
  Add(c, "bassPc", chord->bassPc);
  Json tones = Json::array();
  for (const ChordTone& tone : chord->tones) {
    Json t = JsonObject(4);
    Add(t, "pc", tone.pc);
    Add(t, "label", tone.label);
    Add(t, "display", DisplayDegreeLabel(tone, *chord));
    Add(t, "spelled", SpellChordNote(tone.pc, key, *chord, spellRoot));
    tones.push_back(std::move(t));
  }
  Add(c, "tones", std::move(tones));
  Json alternates = Json::array();
  if (chord->alternates) {
    for (const AlternateName& a : *chord->alternates) {
      Json entry = JsonObject(3);
      Add(entry, "kind", AlternateKindText(a.kind));
      Add(entry, "suffix", a.suffix);
      Add(entry, "symbol", a.symbol);
      alternates.push_back(std::move(entry));
    }
  }
  Add(c, "alternates", std::move(alternates));
  Add(c, "displayAlternates", DisplayAlternates(*chord, key, root.name));
  Json names = Json::array();
  for (int n : notes) names.push_back(SpellChordNote(PitchClass(n), key, *chord, spellRoot));
  if (style) {
    Json styledNames = Json::array();
    for (const Json& name : names) styledNames.push_back(NamedNote(name.get<std::string>(), style->notes));
    Add(c, "noteNames", std::move(names));
    Add(c, "styledNoteNames", std::move(styledNames));
  } else {
    Add(c, "noteNames", std::move(names));
  }
  return c;
}

// Returns 0 on success and 2 for bad options or any bad note list. All options are read before the
// first list, wherever they stand on the command line; arguments that match none are passed over.
int RunAnalyzeMode(int argc, char** argv, int optionIndex) {
  if (optionIndex + 1 >= argc) {
    ReportError(std::string("--analyze needs a note list (") + kNotesRule + ", or - to read lists from standard input)");
    return 2;
  }
  const int notesIndex = optionIndex + 1;
  std::string keyId;
  bool figures = false;
  std::optional<NameStyle> style;
  Transposition transposition = Transposition::Concert;
  for (int i = 1; i < argc; ++i) {
    if (i != notesIndex && std::string_view(argv[i]) == "--figures") figures = true;
    // Starts from the style gathered so far, so several style options add up. `style` itself stays
    // empty until one is accepted, which keeps the styled members out of the output.
    NameStyle given = style.value_or(NameStyle{});
    std::string error;
    if (i != notesIndex && TranspositionOption(argv[i], i + 1 < argc && i + 1 != notesIndex ? argv[i + 1] : nullptr, transposition, error)) {
      if (!error.empty()) {
        ReportError(error);
        return 2;
      }
      ++i;
      continue;
    }
    if (i != notesIndex && NameStyleOption(argv[i], i + 1 < argc && i + 1 != notesIndex ? argv[i + 1] : nullptr, given, error)) {
      if (!error.empty()) {
        ReportError(error);
        return 2;
      }
      style = given;
      ++i;
      continue;
    }
    if (i == notesIndex || std::string_view(argv[i]) != "--key") continue;
    if (i + 1 >= argc) {
      ReportError("--key needs a key id; valid keys: " + ValidKeyIds());
      return 2;
    }
    keyId = argv[++i];
  }
  // AnalyzeJsonLine needs an empty or known key, so an unknown one ends the run before any list is
  // read.
  if (!keyId.empty() && FindKey(keyId) == nullptr) {
    ReportError(UnknownKeyMessage(keyId));
    return 2;
  }

  const std::string_view notesArg = argv[notesIndex];
  if (notesArg != "-") {
    const NoteListParse parse = ParseAnalyzeNotes(notesArg);
    if (!parse.error.empty()) {
      ReportError("--analyze: " + parse.error);
      return 2;
    }
    platform::WriteConsoleText(AnalyzeJsonLine(parse.notes, keyId, figures, style, transposition) + "\n");
    return 0;
  }

  // Has to come before the first read from std::cin.
  std::ios::sync_with_stdio(false);
  std::string output;
  std::string line;
  bool anyError = false;
  while (std::getline(std::cin, line)) {
    const NoteListParse parse = ParseAnalyzeNotes(line);
    // A bad line gives an error object in its place and reading goes on, so output line n still
    // answers input line n.
    if (!parse.error.empty()) {
      anyError = true;
      Json error;
      error["error"] = parse.error;
      output += Dump(error);
    } else {
      output += AnalyzeJsonLine(parse.notes, keyId, figures, style, transposition);
    }
    output += '\n';
    // Output is gathered into blocks of at least 64 KiB, so a short input gets its answers only
    // when standard input ends.
    if (output.size() >= 64 * 1024) {
      platform::WriteConsoleText(output);
      output.clear();
    }
  }
  platform::WriteConsoleText(output);
  return anyError ? 2 : 0;
}

}  // namespace veltrano
