// The rule the chord names follow, on event times: a rolled chord, a release, silence, and
// the last chord.
#include "input/name_follower.h"

#include <gtest/gtest.h>

namespace veltrano {
namespace {

using Set = std::set<int>;

TEST(NameFollower, SteadyNamesWaitForASetToSoundAndSilenceShowsAtOnce) {
  NameFollower f;
  // Without Steady names every set is named at once.
  EXPECT_TRUE(f.Follow({60}, 0.0, false));
  EXPECT_TRUE(f.Follow({60, 64}, 0.03, false));
  EXPECT_EQ(f.Named(), (Set{60, 64}));

  // With it: a chord rolled over 60 ms after silence names its first note at once, then
  // the whole chord once it has sounded 120 ms; the fragments in between are never named.
  NameFollower s;
  EXPECT_TRUE(s.Follow({48}, 1.0, true));
  EXPECT_FALSE(s.Follow({48, 52}, 1.03, true));
  EXPECT_FALSE(s.Follow({48, 52, 55}, 1.06, true));
  EXPECT_TRUE(s.Waiting());
  EXPECT_DOUBLE_EQ(s.DueAt(), 1.06 + kSteadyNamesSeconds);
  EXPECT_EQ(s.Named(), (Set{48}));
  EXPECT_TRUE(s.Due(1.18));
  EXPECT_EQ(s.Named(), (Set{48, 52, 55}));
  EXPECT_FALSE(s.Waiting());
  // A release that leaves fewer notes waits too; coming back before the time cancels it.
  EXPECT_FALSE(s.Follow({48, 55}, 2.0, true));
  EXPECT_FALSE(s.Follow({48, 52, 55}, 2.05, true));
  EXPECT_FALSE(s.Waiting());
  EXPECT_FALSE(s.Due(2.2));
  EXPECT_EQ(s.Named(), (Set{48, 52, 55}));
  // Silence is named at once; the last chord is the chord, not the fragment it left.
  EXPECT_FALSE(s.Follow({52}, 3.0, true));
  EXPECT_TRUE(s.Follow({}, 3.02, true));
  EXPECT_TRUE(s.Named().empty());
  EXPECT_EQ(s.LastChord(), (Set{48, 52, 55}));
}

TEST(NameFollower, TheLastChordIsTheLastSetNamedLongEnough) {
  NameFollower f;
  f.Follow({60, 64, 67}, 0.0, false);
  f.Follow({64, 67}, 0.5, false);  // keys come up one by one
  f.Follow({67}, 0.52, false);
  f.Follow({}, 0.54, false);
  EXPECT_EQ(f.LastChord(), (Set{60, 64, 67}));
  // A first set that sounded only a moment is still the last chord when nothing came before.
  NameFollower g;
  g.Follow({62}, 0.0, false);
  g.Follow({}, 0.01, false);
  EXPECT_EQ(g.LastChord(), (Set{62}));
}

}  // namespace
}  // namespace veltrano
