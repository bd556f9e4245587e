#include "app/chart_export.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/chord_analysis.h"
#include "engine/chord_degrees.h"
#include "engine/chord_display.h"
#include "engine/key_context.h"
#include "engine/note_names.h"
#include "platform/utf.h"

namespace veltrano {
namespace {

// [MIDI]
void VarLen(std::string& out, std::uint64_t value) {
  // Seven bits go in each byte, so 64 bits need at most ten. The groups are found lowest first and
  // written in reverse, with the high bit set on all but the last: 480 becomes 83 60.
  char bytes[10];
  int n = 0;
  bytes[n++] = static_cast<char>(value & 0x7F);
  while (value >>= 7) bytes[n++] = static_cast<char>(0x80 | (value & 0x7F));
  while (n > 0) out += bytes[--n];
}

// Writes the most significant byte first and drops whatever lies above `bytes` bytes: 500000 in
// three bytes is 07 A1 20.
void Big(std::string& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The count of accidentals is a signed byte, negative for flats, so -2 is written as FE.
std::string KeySignatureBytes(const KeyInfo& key) {
  return std::string("\xFF\x59\x02", 3) + static_cast<char>(static_cast<signed char>(key.accidentals)) +
         static_cast<char>(key.minor ? 1 : 0);
}

}  // namespace

std::string TempoBytes(int microsPerQuarter) {
  std::string b("\xFF\x51\x03", 3);
  Big(b, static_cast<std::uint32_t>(microsPerQuarter), 3);
  return b;
}

std::string TimeSignatureBytes(int numerator, int denominator) {
  int power = 0;
  while ((1 << power) < denominator) ++power;
  std::string b("\xFF\x58\x04", 3);
  b += static_cast<char>(numerator);
  b += static_cast<char>(power);
  b += static_cast<char>(24);
  b += static_cast<char>(8);
  return b;
}

std::string ChartMidiFile(const Chart& chart, const MidiFile& source) {
  std::vector<Timed> events;
  for (const MidiFileEvent& e : source.events) {
    if (e.kind == MidiFileEvent::Kind::Tempo) events.push_back({e.tick, 0, TempoBytes(e.microsPerQuarter)});
    else if (e.kind == MidiFileEvent::Kind::TimeSignature) events.push_back({e.tick, 0, TimeSignatureBytes(e.numerator, e.denominator)});
  }
  const bool detected = chart.keySource == ChartKeySource::Detected;
  if (!detected) {
    if (const KeyInfo* key = FindKey(chart.keyId)) events.push_back({0, 0, KeySignatureBytes(*key)});
  }
  std::string lastKey;
  for (const ChartChord& c : chart.chords) {
    if (detected && c.keyId != lastKey) {
      if (const KeyInfo* key = FindKey(c.keyId)) events.push_back({c.startTick, 0, KeySignatureBytes(*key)});
      lastKey = c.keyId;
    }
    if (c.endTick <= c.startTick || !c.change) continue;
    for (int note : c.notes) {
      events.push_back({c.startTick, 2, std::string{'\x90', static_cast<char>(note), '\x50'}});
      events.push_back({c.endTick, 1, std::string{'\x80', static_cast<char>(note), '\x00'}});
    }
  }
  std::string division;
  if (source.ticksPerQuarter > 0) {
    Big(division, static_cast<std::uint32_t>(source.ticksPerQuarter), 2);
  } else {
    division += static_cast<char>(-source.framesPerSecond);
    division += static_cast<char>(source.ticksPerFrame);
  }
  return FormatZeroMidiFile(std::move(events), division);
}

std::string FormatZeroMidiFile(std::vector<Timed> events, std::string_view division) {
  std::stable_sort(events.begin(), events.end(), [](const Timed& a, const Timed& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  std::string track;
  std::int64_t last = 0;
  for (const Timed& e : events) {
    VarLen(track, static_cast<std::uint64_t>(e.tick - last));
    track += e.bytes;
    last = e.tick;
  }
  track += std::string("\x00\xFF\x2F\x00", 4);
  std::string file = "MThd";
  Big(file, 6, 4);
  Big(file, 0, 2);
  Big(file, 1, 2);
  file += division;
  file += "MTrk";
  Big(file, static_cast<std::uint32_t>(track.size()), 4);
  return file + track;
}

// [XML]
std::string XmlEscape(std::string_view text) {
  const std::u16string wide = platform::Utf8ToUtf16(text);  // invalid bytes become U+FFFD
  std::u16string allowed;
  for (size_t i = 0; i < wide.size(); ++i) {
    const char16_t c = wide[i];
    // A proper surrogate pair is copied whole. A lone half falls through to the test below and is
    // dropped, along with control characters that XML 1.0 cannot hold even when escaped.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      allowed += c;
      allowed += wide[++i];
      continue;
    }
    const bool ok = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c < 0xD800) || (c >= 0xE000 && c <= 0xFFFD);
    if (ok) allowed += c;
  }
  std::string out;
  for (char c : platform::Utf16ToUtf8(allowed)) {
    // Works byte by byte on UTF-8, which is sound because these five ASCII characters never occur
    // inside a longer sequence. Quotes are included since the result is also used within an
    // attribute.
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

// A spelled note as MusicXML's step and alter ("Bb": B, -1).
std::string StepAndAlter(const std::string& name, const char* stepTag, const char* alterTag) {
  std::string xml = std::string("<") + stepTag + ">" + name.substr(0, 1) + "</" + stepTag + ">";
  const int alter = AccidentalCount(name);
  // A natural note gets no alter element at all.
  if (alter != 0) xml += std::string("<") + alterTag + ">" + std::to_string(alter) + "</" + alterTag + ">";
  return xml;
}

// A change to the chord's kind: the degree's number, its shift in semitones, and "add", "alter" or
// "subtract". `type` points at a string literal, so nothing has to free it.
struct Degree {
  int value, alter;
  const char* type;
};

// MusicXML's kind for the chord's tones (as their degrees are shown: a diminished
// seventh's b5 and bb7), and the degrees it does not hold. The bass of a chord over a bass
// that is none of its tones is the harmony's bass only.
std::string KindAndDegrees(const ChordResult& chord, std::vector<Degree>& degrees) {
  std::vector<std::string> labels;
  for (const ChordTone& t : chord.tones)
    if (!(chord.inversionWord == ChordWord::OverBass && t.pc == chord.bassPc)) labels.push_back(DisplayDegreeLabel(t, chord));
  auto has = [&](std::string_view label) { return std::find(labels.begin(), labels.end(), label) != labels.end(); };
  std::vector<std::string> used = {"R"};
  auto take = [&](std::initializer_list<const char*> taken) {
    for (const char* l : taken) used.emplace_back(l);
  };
  std::string kind;
  const bool major3 = has("3"), minor3 = has("b3");
  if (major3) {
    take({"3"});
    if (has("#5") && !has("5")) {
      take({"#5"});
      kind = has("b7") ? "augmented-seventh" : "augmented";
      if (has("b7")) take({"b7"});
    } else if (has("7")) {
      take({"7"});
      kind = "major-seventh";
    } else if (has("b7")) {
      take({"b7"});
      kind = "dominant";
    } else if (has("6")) {
      take({"6"});
      kind = "major-sixth";
    } else {
      kind = "major";
    }
    if (kind != "augmented" && kind != "augmented-seventh") take({"5"});
  } else if (minor3) {
    take({"b3"});
    if (has("b5") && !has("5")) {
      take({"b5"});
      kind = has("b7") ? "half-diminished" : has("bb7") || has("6") ? "diminished-seventh" : "diminished";
      if (has("b7")) take({"b7"});
      else if (has("bb7")) take({"bb7"});
      else if (has("6")) take({"6"});
    } else {
      take({"5"});
      kind = has("7") ? "major-minor" : has("b7") ? "minor-seventh" : has("6") ? "minor-sixth" : "minor";
      for (const char* l : {"7", "b7", "6"}) {
        if (!has(l)) continue;
        take({l});
        break;
      }
    }
  } else if (has("4")) {
    take({"4", "5"});
    kind = "suspended-fourth";
  } else if (has("2")) {
    take({"2", "5"});
    kind = "suspended-second";
  } else if (has("5") && chord.tones.size() == 2) {
    take({"5"});
    kind = "power";
  } else {
    take({"5"});
    kind = "major";
    degrees.push_back({3, 0, "subtract"});
  }
  // A seventh chord's natural ninth, eleventh and thirteenth make the extended kinds
  // (dominant-ninth ... minor-13th), each holding the ones below it.
  const std::string family = kind == "dominant" ? "dominant" : kind == "major-seventh" ? "major" : kind == "minor-seventh" ? "minor" : "";
  if (!family.empty() && (has("9") || has("11") || has("13"))) {
    // The kind named by the highest natural extension holds the ones below it. As on a
    // lead sheet, what the name leaves implied is not subtracted: a 9th left out (a
    // shell's Cm11), a 13th chord's 11th, a fifth.
    if (has("9")) take({"9"});
    kind = family + "-ninth";
    if (has("11")) {
      take({"11"});
      kind = family + "-11th";
    }
    if (has("13")) {
      take({"13"});
      kind = family + "-13th";
    }
  }
  // The fifth the kind holds but the chord does not, or holds altered.
  const bool kindHasFifth = kind != "power" && kind.find("augmented") == std::string::npos &&
                            kind.find("diminished") == std::string::npos;
  if (kindHasFifth && !has("5")) {
    const int alter = has("b5") ? -1 : has("#5") ? 1 : 0;
    if (alter != 0) {
      take({alter < 0 ? "b5" : "#5"});
      degrees.push_back({5, alter, "alter"});
    }
  }
  for (const std::string& l : labels) {
    if (std::find(used.begin(), used.end(), l) != used.end()) continue;
    const int alter = l[0] == 'b' ? -1 : l[0] == '#' ? 1 : 0;
    const int value = std::atoi(l.c_str() + (alter != 0 ? 1 : 0));
    if (value > 0) degrees.push_back({value, alter, "add"});
  }
  return kind;
}

// The harmony of a chart chord, analysed already (`result` empty: N.C.).
std::string HarmonyXml(const std::optional<ChordResult>& result, const std::string& keyId) {
  std::string xml = "      <harmony>\n";
  if (!result || result->kind != ChordKind::Named) {
    xml += "        <root><root-step text=\"\">C</root-step></root>\n        <kind text=\"N.C.\">none</kind>\n";
  } else {
    const std::string root = SpellRootInKey(*result, keyId);
    xml += "        <root>" + StepAndAlter(root, "root-step", "root-alter") + "</root>\n";
    std::vector<Degree> degrees;
    const std::string kind = KindAndDegrees(*result, degrees);
    // The symbol's own text after the root, for readers that show the kind as written.
    const std::string symbol = DisplaySymbol(*result, keyId);
    std::string suffix = symbol.substr(std::min(symbol.size(), root.size()));
    if (const size_t slash = suffix.rfind('/'); slash != std::string::npos && result->bassPc != result->rootPc)
      suffix = suffix.substr(0, slash);
    if (kind == "major" && suffix == "maj") suffix.clear();  // a major triad is its root alone
    xml += "        <kind text=\"" + XmlEscape(suffix) + "\">" + kind + "</kind>\n";
    if (result->bassPc != result->rootPc)
      xml += "        <bass>" + StepAndAlter(SpellChordNote(result->bassPc, keyId, *result), "bass-step", "bass-alter") +
             "</bass>\n";
    for (const Degree& d : degrees)
      xml += "        <degree><degree-value>" + std::to_string(d.value) + "</degree-value><degree-alter>" +
             std::to_string(d.alter) + "</degree-alter><degree-type>" + d.type + "</degree-type></degree>\n";
  }
  return xml + "      </harmony>\n";
}

// Rests filling `length` divisions, each a written value (whole to 32nd, dotted or not).
std::string Rests(int length) {
  // Counted in 24 divisions to the quarter and sorted from long to short, because the search takes
  // the first value that fits. A length of 60 becomes a half (48) and an eighth (12).
  static const struct { int divisions; const char* type; bool dot; } kValues[] = {
      {96, "whole", false}, {72, "half", true}, {48, "half", false}, {36, "quarter", true}, {24, "quarter", false},
      {18, "eighth", true}, {12, "eighth", false}, {9, "16th", true}, {6, "16th", false}, {3, "32nd", false}};
  std::string xml;
  while (length > 0) {
    const auto* value = std::find_if(std::begin(kValues), std::end(kValues), [&](const auto& v) { return v.divisions <= length; });
    // A remainder of 1 or 2 is shorter than any written value, so it becomes a rest with a
    // duration but no type, and the loop ends.
    const int divisions = value != std::end(kValues) ? value->divisions : length;
    xml += "      <note><rest/><duration>" + std::to_string(divisions) + "</duration><voice>1</voice>";
    if (value != std::end(kValues)) xml += std::string("<type>") + value->type + "</type>" + (value->dot ? "<dot/>" : "");
    xml += "</note>\n";
    length -= divisions;
  }
  return xml;
}

}  // namespace

std::string ChartMusicXml(const Chart& chart, std::string_view title) {
  constexpr int kDivisions = 24;  // per quarter note: eighths, sixteenths and triplets
  const bool detected = chart.keySource == ChartKeySource::Detected;
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
      "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
      "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
      "<score-partwise version=\"4.0\">\n"
      "  <work><work-title>" + XmlEscape(title) + "</work-title></work>\n"
      "  <identification><encoding><software>Veltrano</software></encoding></identification>\n"
      "  <part-list><score-part id=\"P1\"><part-name>Chords</part-name>"
      "<score-instrument id=\"P1-I1\"><instrument-name>Piano</instrument-name></score-instrument>"
      "</score-part></part-list>\n"
      "  <part id=\"P1\">\n";
  std::string key = detected ? "" : chart.keyId;
  std::string shownKey = "-";  // none written yet
  int shownNumerator = 0, shownDenominator = 0;
  size_t next = 0;
  bool named = false;
  for (size_t b = 0; b < chart.bars.size() && b < chart.barMeters.size(); ++b) {
    const int bar = chart.firstBar + static_cast<int>(b);
    const ChartBar& meter = chart.barMeters[b];
    const double beatQuarters = 4.0 / meter.denominator;
    const int length = static_cast<int>(std::lround(meter.beats * beatQuarters * kDivisions));
    const bool pickup = bar == 0;
    xml += "    <measure number=\"" + std::to_string(bar) + "\"" + (pickup ? " implicit=\"yes\"" : "") + ">\n";
    if (detected && b < chart.barKeys.size()) key = chart.barKeys[b];
    std::string attributes;
    if (b == 0) attributes += "        <divisions>" + std::to_string(kDivisions) + "</divisions>\n";
    if (key != shownKey && (b == 0 || !key.empty())) {
      const KeyInfo* info = FindKey(key);
      attributes += "        <key><fifths>" + std::to_string(info ? info->accidentals : 0) + "</fifths>" +
                    (info ? std::string("<mode>") + (info->minor ? "minor" : "major") + "</mode>" : "") + "</key>\n";
      shownKey = key;
    }
    if (meter.numerator != shownNumerator || meter.denominator != shownDenominator) {
      attributes += "        <time><beats>" + std::to_string(meter.numerator) + "</beats><beat-type>" +
                    std::to_string(meter.denominator) + "</beat-type></time>\n";
      shownNumerator = meter.numerator;
      shownDenominator = meter.denominator;
    }
    if (b == 0) attributes += "        <clef><sign>G</sign><line>2</line></clef>\n";
    if (!attributes.empty()) xml += "      <attributes>\n" + attributes + "      </attributes>\n";
    // The chords that start in this bar, at their beats (a pickup's beats are its last),
    // each over the rests that last until the next.
    const double skipped = pickup ? meter.numerator - meter.beats : 0;
    std::vector<std::pair<int, std::string>> harmonies;
    while (next < chart.chords.size() && chart.chords[next].bar < bar) ++next;
    for (; next < chart.chords.size() && chart.chords[next].bar == bar; ++next) {
      const ChartChord& c = chart.chords[next];
      if (!c.change) continue;
      // A single note or a set without a name is no harmony; silence is N.C. once a chord
      // has been named.
      const std::optional<ChordResult> result = c.notes.empty() ? std::nullopt : NameChord(std::span<const int>(c.notes), ChordStyle::Standard);
      if (c.notes.empty() ? !named : !result || result->kind != ChordKind::Named) continue;
      named = true;
      // On the grid of the shortest written rest; a later chord there replaces an earlier.
      int offset = static_cast<int>(std::lround((c.beat - 1 - skipped) * beatQuarters * kDivisions / 3)) * 3;
      offset = std::clamp(offset, 0, std::max(length - 3, 0));
      if (!harmonies.empty() && harmonies.back().first == offset) harmonies.pop_back();
      harmonies.emplace_back(offset, HarmonyXml(result, detected ? c.keyId : chart.keyId));
    }
    if (harmonies.empty()) {
      xml += "      <note><rest measure=\"yes\"/><duration>" + std::to_string(std::max(length, 1)) +
             "</duration><voice>1</voice></note>\n";
    } else {
      if (harmonies.front().first > 0) xml += Rests(harmonies.front().first);
      for (size_t h = 0; h < harmonies.size(); ++h) {
        const int until = h + 1 < harmonies.size() ? harmonies[h + 1].first : length;
        xml += harmonies[h].second + Rests(until - harmonies[h].first);
      }
    }
    xml += "    </measure>\n";
  }
  return xml + "  </part>\n</score-partwise>\n";
}

}  // namespace veltrano
