// One naming path: every pitch-class set named in the window's frame and by --analyze, in
// keys of both signs and none and in each symbol style, gives the same symbol, numeral,
// note names and name.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "app/analyze_mode.h"
#include "display/frame.h"

namespace veltrano {
namespace {

TEST(NamingPath, TheFrameAndAnalyzeNameEverySetAlike) {
  int compared = 0;
  for (const char* keyId : {"", "C", "Eb", "F#m", "Bbm", "B"}) {
    for (ChordStyle chords : {ChordStyle::Standard, ChordStyle::LeadSheet, ChordStyle::Jazz}) {
      const NameStyle style{chords, NoteNaming::English};
      for (int mask = 1; mask < 4096; ++mask) {
        std::vector<int> notes;
        for (int pc = 0; pc < 12; ++pc)
          if (mask >> pc & 1) notes.push_back(60 + pc);
        FrameInput input;
        input.notes = std::set<int>(notes.begin(), notes.end());
        input.key = FindKey(keyId);
        input.names = style;
        const ViewFrame frame = BuildFrame(input);
        const nlohmann::json line = nlohmann::json::parse(AnalyzeJsonLine(notes, keyId, false, style));
        const nlohmann::json& chord = line["chord"];
        const std::string where = std::string(keyId) + " " + std::to_string(mask) + " " + std::string(ChordStyleId(chords));
        ASSERT_EQ(frame.symbol, chord["styled"].get<std::string>()) << where;
        ASSERT_EQ(frame.numeral, chord["roman"].is_null() ? "" : chord["roman"].get<std::string>()) << where;
        std::vector<std::string> names;
        for (const SpelledNote& note : frame.spelled) names.push_back(note.name);
        ASSERT_EQ(names, chord["noteNames"].get<std::vector<std::string>>()) << where;
        ASSERT_EQ(frame.chord->name, chord["name"].get<std::string>()) << where;
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, 6 * 3 * 4095);
}

}  // namespace
}  // namespace veltrano
