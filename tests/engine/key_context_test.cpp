/*
 * Checks keys and the spelling that follows from them: the list of 30 keys, signatures, tonic
 * labels, chord roots and single notes. Each key's scale serves as the reference: the signature
 * test holds it against the accidental count, and the triad test builds chords from it and expects
 * the root's own spelling back. Key lookup yields a pointer, null for an unknown id, and the
 * accidental words accept that null as no key.
 */
#include "engine/key_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/chord_display.h"
#include "engine/note_names.h"
#include "tests/support/notes.h"

namespace veltrano {
namespace {

using test::Notes;

TEST(KeyContext, ListOrderAndScales) {
  const auto& keys = KeyList();
  ASSERT_EQ(keys.size(), 30u);
  EXPECT_EQ(keys[0].id, "C#");
  EXPECT_EQ(keys[14].id, "Cb");
  EXPECT_EQ(keys[15].id, "A#m");
  EXPECT_EQ(keys[29].id, "Abm");
  for (size_t i = 0; i < keys.size(); ++i) {
    // Fifteen majors, then fifteen minors, each run going from seven sharps (+7) to seven flats
    // (-7): index 7 gives 0, index 14 gives -7, and index 15 starts again at 7.
    EXPECT_EQ(keys[i].accidentals, 7 - static_cast<int>(i % 15)) << keys[i].id;
    EXPECT_EQ(keys[i].minor, i >= 15);
    EXPECT_EQ(keys[i].scale.size(), 7u);
    EXPECT_EQ(keys[i].parallelMinorScale.size(), keys[i].minor ? 0u : 7u);
  }
  EXPECT_EQ(FindKey("C#")->scale, (std::vector<std::string>{"C#", "D#", "E#", "F#", "G#", "A#", "B#"}));
  EXPECT_EQ(FindKey("Cb")->scale, (std::vector<std::string>{"Cb", "Db", "Eb", "Fb", "Gb", "Ab", "Bb"}));
  EXPECT_EQ(FindKey("A#m")->scale, (std::vector<std::string>{"A#", "B#", "C#", "D#", "E#", "F#", "G#"}));
  EXPECT_EQ(FindKey("Db")->parallelMinorScale, (std::vector<std::string>{"Db", "Eb", "Fb", "Gb", "Ab", "Bbb", "Cb"}));
  EXPECT_EQ(FindKey("Cb")->parallelMinorScale, (std::vector<std::string>{"Cb", "Db", "Ebb", "Fb", "Gb", "Abb", "Bbb"}));
  EXPECT_EQ(FindKey(""), nullptr);
  EXPECT_EQ(FindKey("c"), nullptr);
  EXPECT_EQ(FindKey("H"), nullptr);
}

TEST(KeyContext, SignaturesMatchScales) {
  for (const KeyInfo& key : KeyList()) {
    const auto marks = KeySignatureMarks(key.id);
    const int count = std::abs(key.accidentals);
    ASSERT_EQ(static_cast<int>(marks.size()), count) << key.id;
    // The first count letters in signature order: Ab has -4, which leaves BEAD, so B, E, A and D
    // must be flat. C takes the flat branch with a count of 0 and gets an empty string.
    const std::string order(key.accidentals > 0 ? "FCGDAEB" : "BEADGCF", 0, static_cast<size_t>(count));
    for (const std::string& note : key.scale) {
      const bool marked = order.find(note[0]) != std::string::npos;
      EXPECT_EQ(AccidentalCount(note), marked ? (key.accidentals > 0 ? 1 : -1) : 0) << key.id << " " << note;
      EXPECT_EQ(AccidentalWord(note, &key), "") << key.id << " " << note;
    }
  }
  const auto sharps = KeySignatureMarks("C#");
  EXPECT_EQ(sharps[0].accidental, Accidental::Sharp);
  // The notes are the natural pitch of the staff position, not the altered sound: 77 is an F and
  // 47 a B, though the marks stand for F# and B#.
  EXPECT_EQ(sharps[0].trebleNote, 77);
  EXPECT_EQ(sharps[6].bassNote, 47);
  const auto flats = KeySignatureMarks("Abm");
  EXPECT_EQ(flats[0].accidental, Accidental::Flat);
  EXPECT_EQ(flats[4].trebleNote, 67);
  EXPECT_EQ(flats[6].bassNote, 41);
  EXPECT_TRUE(KeySignatureMarks("Am").empty());
  EXPECT_TRUE(KeySignatureMarks("nope").empty());
}

TEST(KeyContext, TonicLabels) {
  EXPECT_EQ(KeyTonicLabel(*FindKey("Ab")), "A\u266D");
  EXPECT_EQ(KeyTonicLabel(*FindKey("C#m")), "C\u266F");
  EXPECT_EQ(KeyTonicLabel(*FindKey("C")), "C");
  EXPECT_EQ(FindKey("H"), nullptr);
  EXPECT_EQ(FindKey(""), nullptr);
}

TEST(KeyContext, RootSpellingInKeys) {
  // The chord's function outweighs the key's side: F#dim keeps its sharp in Bb and Gm, where it
  // leads to G. With no key, the notes that read C#dim7 in C read Dbdim7.
  const struct { const char* notes; const char* key; const char* display; } rows[] = {
      {"57 60 66", "C", "F#dim/A"},   {"57 60 66", "Bb", "F#dim/A"},  {"57 60 66", "Gm", "F#dim/A"},
      {"61 64 67 70", "C", "C#dim7"}, {"63 66 69 72", "C", "D#dim7"}, {"61 64 67 70", "", "Dbdim7"},
      {"63 66 69 72", "", "Ebdim7"},  {"56 60 63", "C", "Abmaj"},     {"58 61 64", "B", "A#dim"},
      {"58 61 64", "Cb", "Bbdim"},    {"67 70 73", "G#m", "F##dim"},  {"48 52 55 57 62", "C", "C6/9"},
      {"55 59 62 65", "C", "G7"},     {"62 66 69 72", "C", "D7"} /* V of V */,
      {"61 64 67", "C", "C#dim"} /* vii of ii, not Dbdim */,
  };
  for (const auto& r : rows) {
    const auto chord = AnalyzeChord(Notes(r.notes));
    EXPECT_EQ(DisplaySymbol(*chord, r.key), r.display) << r.notes << " in " << r.key;
  }
  // Borrowed from the parallel minor in C: bIII, bVI, bVII.
  for (const auto& [notes, root] : {std::pair{"63 67 70", "Eb"}, {"56 60 63", "Ab"}, {"58 62 65", "Bb"}}) {
    EXPECT_EQ(SpellRootInKey(*AnalyzeChord(Notes(notes)), "C"), root);
  }
}

TEST(KeyContext, DiatonicTriadsGetTheirScaleNotes) {
  for (const KeyInfo& key : KeyList()) {
    for (size_t d = 0; d < 7; ++d) {
      const int root = PitchClassOfName(key.scale[d]);
      // Mod brings a wrapped interval back up: on B in C, the third D gives 2 - 11 = -9, which
      // becomes 3. Both intervals are then non-negative, so the root stays the lowest note.
      const int third = Mod(PitchClassOfName(key.scale[(d + 2) % 7]) - root, 12);
      const int fifth = Mod(PitchClassOfName(key.scale[(d + 4) % 7]) - root, 12);
      const auto chord = AnalyzeChord(std::vector<int>{root + 48, root + 48 + third, root + 48 + fifth});
      EXPECT_EQ(SpellRootInKey(*chord, key.id), key.scale[d]) << key.id << " degree " << d;
    }
  }
}

TEST(KeyContext, SpellInKeyAndAccidentalWords) {
  EXPECT_EQ(SpellInKey("B", 10), "A#");
  EXPECT_EQ(SpellInKey("Bb", 1), "Db");  // outside the scale in a flat key
  EXPECT_EQ(SpellInKey("A", 1), "C#");
  EXPECT_EQ(SpellInKey("C", 1), "C#");
  EXPECT_EQ(SpellInKey("", 3), "D#");
  EXPECT_EQ(SpellInKey("zz", 3), "D#");
  // A word appears where a note departs from the signature: B in Ab is natural, while Bb there
  // needs none. An empty key looks up as null, so accidentals are named outright; three sharps
  // have no word and give an empty string.
  const struct { const char* note; const char* key; const char* word; } rows[] = {
      {"F##", "G#m", "double-sharp"}, {"Bbb", "Ab", "double-flat"}, {"B", "Ab", "natural"},
      {"D", "Ab", "natural"},         {"A#", "Bb", "sharp"},         {"C#", "", "sharp"},
      {"F", "", ""},                  {"Bb", "", "flat"},            {"C###", "", ""}};
  for (const auto& r : rows) EXPECT_EQ(AccidentalWord(r.note, FindKey(r.key)), r.word) << r.note << " " << r.key;
  EXPECT_EQ(ScaleNoteFor(FindKey("F#")->scale, 5), "E#");
  EXPECT_EQ(ScaleNoteFor({}, 5), "");
}

}  // namespace
}  // namespace veltrano
