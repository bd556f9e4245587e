// Chord symbol styles and note names as players read them.
#include "engine/name_style.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "engine/chord_analysis.h"
#include "engine/chord_dictionary.h"
#include "engine/chord_display.h"
#include "engine/key_context.h"
#include "engine/note_names.h"
#include "engine/transposition.h"

namespace veltrano {
namespace {

TEST(NameStyle, SuffixesInEachStyle) {
  const struct {
    const char* standard;
    const char* leadSheet;
    const char* jazz;
  } rows[] = {
      {"maj", "", ""},
      {"maj7", "maj7", "\u03947"},
      {"maj9", "maj9", "\u03949"},
      {"maj9#11", "maj9#11", "\u03949#11"},
      {"maj7(#11)", "maj7(#11)", "\u03947(#11)"},
      {"maj7sus4", "maj7sus4", "\u03947sus4"},
      {"m", "m", "\u2212"},
      {"m7", "m7", "\u22127"},
      {"m(maj7)", "m(maj7)", "\u2212\u03947"},
      {"m(add9)", "m(add9)", "\u2212(add9)"},
      {"m7(b9)", "m7(b9)", "\u22127(b9)"},
      {"m6/9", "m6/9", "\u22126/9"},
      {"m7b5", "m7b5", "\u00f87"},
      {"dim", "\u00b0", "\u00b0"},
      {"dim7", "\u00b07", "\u00b07"},
      {"dim(maj7)", "\u00b0(maj7)", "\u00b0\u03947"},
      {"aug", "+", "+"},
      {"7(#5)", "7(#5)", "+7"},
      {"7", "7", "7"},
      {"7(b9,#11)", "7(b9,#11)", "7(b9,#11)"},
      {"13(no9)", "13(no9)", "13(no9)"},
      {"6/9", "6/9", "6/9"},
      {"sus4", "sus4", "sus4"},
      {"7sus4", "7sus4", "7sus4"},
      {"add9", "add9", "add9"},
      {"5", "5", "5"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(StyledSuffix(row.standard, ChordStyle::Standard), row.standard);
    EXPECT_EQ(StyledSuffix(row.standard, ChordStyle::LeadSheet), row.leadSheet) << row.standard;
    EXPECT_EQ(StyledSuffix(row.standard, ChordStyle::Jazz), row.jazz) << row.standard;
  }
}

// Every name the engine makes, over every set of pitch classes with every bass and in
// every key, has a spelling in each style: no Standard word for the heads the styles
// replace is left, and restyling the Standard symbol gives what the symbol in the style is.
TEST(NameStyle, EveryNameTheEngineMakes) {
  // Seeded from the dictionary and widened by the sweep below, so suffixes met during analysis are
  // checked too, and duplicates just once.
  std::set<std::string> suffixes;
  for (const ChordQuality& quality : ChordDictionary()) suffixes.insert(quality.suffix);
  std::vector<const KeyInfo*> keys = {nullptr};
  for (const KeyInfo& key : KeyList()) keys.push_back(&key);
  const NameStyle styles[] = {{ChordStyle::LeadSheet, NoteNaming::English},
                              {ChordStyle::Jazz, NoteNaming::German},
                              {ChordStyle::Jazz, NoteNaming::Solfege}};
  int named = 0;
  for (int mask = 1; mask < 4096; ++mask) {
    std::vector<int> notes;
    for (int pc = 0; pc < 12; ++pc)
      if (mask & (1 << pc)) notes.push_back(48 + pc);
    // The lowest note and one other as the bass.
    for (int bassAt : {0, static_cast<int>(notes.size()) - 1}) {
      // Notes lie in 48 to 59, so taking one down by 12 puts it below all the others and makes it
      // the bass. When the last of several notes moves, the list is no longer ascending, so the
      // analysis also gets unsorted input. A single note gives the same voicing twice.
      std::vector<int> voiced = notes;
      voiced[static_cast<size_t>(bassAt)] -= 12;
      const std::optional<ChordResult> chord = AnalyzeChord(std::span<const int>(voiced));
      ASSERT_TRUE(chord.has_value());
      if (!IsNamedChord(*chord)) continue;
      ++named;
      suffixes.insert(chord->suffix);
      // Two picks per chord sample the 31 choices, counting the null entry for no key. For C E G
      // the mask is 145, which picks entries 145 % 31 = 21 and 1015 % 31 = 23. The multiplier 7
      // shares no factor with 31, so the second pick also cycles through the whole list as the
      // mask grows.
      for (const KeyInfo* key : {keys[static_cast<size_t>(mask) % keys.size()], keys[static_cast<size_t>(mask * 7) % keys.size()]}) {
        const std::string root = RootSpellingInKey(*chord, key).name;
        const std::string standard = DisplaySymbol(*chord, key, root);
        for (const NameStyle& style : styles)
          ASSERT_EQ(RestyledSymbol(standard, style), DisplaySymbol(*chord, key, root, style)) << standard;
      }
    }
  }
  // Guards against a sweep that skips nearly everything: 4095 sets with two basses give 8190
  // voicings, and more than 4000 must be named.
  EXPECT_GT(named, 4000);
  for (const std::string& suffix : suffixes) {
    const std::string lead = StyledSuffix(suffix, ChordStyle::LeadSheet), jazz = StyledSuffix(suffix, ChordStyle::Jazz);
    EXPECT_EQ(lead.find("dim"), std::string::npos) << suffix;
    EXPECT_EQ(lead.find("aug"), std::string::npos) << suffix;
    EXPECT_EQ(jazz.find("maj"), std::string::npos) << suffix;
    EXPECT_EQ(jazz.find("m7b5"), std::string::npos) << suffix;
    if (suffix != "maj") EXPECT_FALSE(jazz.empty()) << suffix;
    // A minor head reads as the minus sign, and nothing else starts with "m".
    EXPECT_NE(jazz.rfind("m", 0), 0u) << suffix;
  }
}

TEST(NameStyle, NoteNames) {
  // German turns B into H and the exact name Bb into B, but other B spellings keep their
  // accidental on the H: Bbb is Hbb and B# is H#. Eb and F# stay as in English.
  const struct {
    const char* spelled;
    const char* german;
    const char* solfege;
  } rows[] = {
      {"C", "C", "Do"},     {"D", "D", "Re"},      {"E", "E", "Mi"},     {"F#", "F#", "Fa#"},
      {"G", "G", "Sol"},    {"A", "A", "La"},      {"B", "H", "Si"},     {"Bb", "B", "Sib"},
      {"B#", "H#", "Si#"},  {"Bbb", "Hbb", "Sibb"}, {"Eb", "Eb", "Mib"},  {"Cb", "Cb", "Dob"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(NamedNote(row.spelled, NoteNaming::English), row.spelled);
    EXPECT_EQ(NamedNote(row.spelled, NoteNaming::German), row.german);
    EXPECT_EQ(NamedNote(row.spelled, NoteNaming::Solfege), row.solfege);
  }
  // Chord roots and basses follow them; "6/9" is a suffix, not a bass.
  EXPECT_EQ(RestyledSymbol("B7", {ChordStyle::Standard, NoteNaming::German}), "H7");
  EXPECT_EQ(RestyledSymbol("Bbmaj7/D", {ChordStyle::Jazz, NoteNaming::German}), "B\u03947/D");
  EXPECT_EQ(RestyledSymbol("G7/B", {ChordStyle::LeadSheet, NoteNaming::Solfege}), "Sol7/Si");
  EXPECT_EQ(RestyledSymbol("C6/9", {ChordStyle::Jazz, NoteNaming::Solfege}), "Do6/9");
  // Here the last slash marks the bass, while the first still belongs to the 6/9.
  EXPECT_EQ(RestyledSymbol("C6/9/E", {ChordStyle::Jazz, NoteNaming::German}), "C6/9/E");
  EXPECT_EQ(RestyledSymbol("Cmaj", {ChordStyle::LeadSheet, NoteNaming::English}), "C");
}

TEST(NameStyle, Ids) {
  for (ChordStyle style : {ChordStyle::Standard, ChordStyle::LeadSheet, ChordStyle::Jazz})
    EXPECT_EQ(ChordStyleFromId(ChordStyleId(style)), style);
  for (NoteNaming naming : {NoteNaming::English, NoteNaming::German, NoteNaming::Solfege})
    EXPECT_EQ(NoteNamingFromId(NoteNamingId(naming)), naming);
  // Ids are case-sensitive, and text that matches none gives an empty optional.
  EXPECT_FALSE(ChordStyleFromId("Jazz").has_value());
  EXPECT_FALSE(NoteNamingFromId("").has_value());
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

// Every key, each instrument: the written key lies the instrument's interval above, in the
// same mode, within seven sharps or flats; the notes move by the same interval.
TEST(Transposition, EveryKeyForEachInstrument) {
  for (Transposition t : {Transposition::Bb, Transposition::Eb, Transposition::F}) {
    for (const KeyInfo& key : KeyList()) {
      const KeyInfo* written = WrittenKey(&key, t);
      ASSERT_NE(written, nullptr);
      EXPECT_EQ(written->minor, key.minor) << key.id;
      // PitchClass wraps the sum: for an Eb instrument the interval is 9, so the key of Eb gives 3
      // + 9 = 12, which becomes 0, and the written key is C.
      EXPECT_EQ(PitchClassOfName(written->tonic), PitchClass(PitchClassOfName(key.tonic) + WrittenSemitones(t))) << key.id;
      // The tonic may have to change its spelling to stay in range: C# major up two semitones
      // would be D#, with nine sharps, so it is written as Eb with three flats.
      EXPECT_LE(std::abs(written->accidentals), 7) << key.id;
    }
    EXPECT_EQ(WrittenKey(nullptr, t), nullptr);
  }
  const struct {
    const char* concert;
    Transposition t;
    const char* written;
  } rows[] = {
      {"Eb", Transposition::Bb, "F"},  {"Eb", Transposition::Eb, "C"},  {"Eb", Transposition::F, "Bb"},
      {"C#", Transposition::Bb, "Eb"}, {"E", Transposition::Bb, "F#"},  {"Cm", Transposition::Eb, "Am"},
      {"B", Transposition::F, "F#"},   {"C", Transposition::Concert, "C"},
  };
  for (const auto& row : rows) EXPECT_EQ(WrittenKey(FindKey(row.concert), row.t)->id, row.written) << row.concert;
  // An Eb instrument reads nine semitones higher, so 60 and 64 become 69 and 73; a note pushed
  // past 127 is dropped, not clamped or folded down an octave.
  EXPECT_EQ(WrittenNotes({60, 64, 124}, Transposition::Eb), (std::set<int>{69, 73}));  // 133 is no MIDI note
  EXPECT_EQ(WrittenNotes({60}, Transposition::Concert), (std::set<int>{60}));
  for (Transposition t : {Transposition::Concert, Transposition::Bb, Transposition::Eb, Transposition::F})
    EXPECT_EQ(TranspositionFromId(TranspositionId(t)), t);
  EXPECT_FALSE(TranspositionFromId("bb").has_value());
}

}  // namespace
}  // namespace veltrano
