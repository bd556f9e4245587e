/*
 * Checks how computer keys become notes, octave shifts and sustain. Key events go through KeyDown
 * and KeyUp, which record what is physically down in the keyboard object and pass the sounding
 * notes to a NoteState. The two can disagree after a clear, and several tests depend on that.
 */
#include "input/typing_keyboard.h"

#include <gtest/gtest.h>

namespace veltrano {
namespace {

constexpr int kA = 0x41;

struct TypingTest : ::testing::Test {
  TypingKeyboard keyboard;
  NoteState notes;
  int sustainCalls = 0;
  std::set<int> Sounding() const { return CurrentNotes(notes); }
};

TEST_F(TypingTest, KeyMapCoversTheHomeRows) {
  const int keys[] = {0x41, 0x57, 0x53, 0x45, 0x44, 0x46, 0x54, 0x47, 0x59,
                      0x48, 0x55, 0x4A, 0x4B, 0x4F, 0x4C, 0x50, 0xBA, 0xDE};
  // The keys are listed in semitone order, so the index is the expected offset: A is 0, W is 1,
  // and the last one is 17.
  for (int i = 0; i < 18; ++i) EXPECT_EQ(KeyOffset(keys[i]), i);
  EXPECT_EQ(KeyOffset(0x52), -1);  // R: no black key between E and F
  EXPECT_EQ(KeyOffset(0x49), -1);  // I
  EXPECT_EQ(LetterOffsets().size(), 18u);
  // For a black key the result is the index, from 0, of the white key on its left: 13 lies beside
  // 12, the eighth white key, so 7.
  EXPECT_EQ(WhiteKeysBelow(13), 7);
  EXPECT_EQ(WhiteKeysBelow(15), 8);
  EXPECT_EQ(WhiteKeysBelow(0), 0);
  EXPECT_EQ(WhiteKeysBelow(1), 0);
  EXPECT_EQ(WhiteKeysBelow(3), 1);
}

TEST_F(TypingTest, HeldKeyPlaysOnce) {
  KeyDown(keyboard, kA, notes);
  // A repeat of a key already recorded as down is ignored.
  KeyDown(keyboard, kA, notes);
  EXPECT_EQ(Sounding(), std::set<int>{60});
  KeyUp(keyboard, kA, notes);
  EXPECT_TRUE(Sounding().empty());
  KeyUp(keyboard, kA, notes);  // nothing recorded: nothing happens
}

TEST_F(TypingTest, OctaveChangeKeepsTheStartedNote) {
  KeyDown(keyboard, kA, notes);
  KeyDown(keyboard, kVkX, notes);
  // The release must end 60, the note the key started, although the base is now 72; recomputing it
  // from the base would leave 60 sounding.
  KeyUp(keyboard, kA, notes);
  EXPECT_TRUE(Sounding().empty());
  KeyDown(keyboard, kA, notes);
  EXPECT_EQ(Sounding(), std::set<int>{72});
}

TEST_F(TypingTest, OctaveRangeIsClamped) {
  // From 60, three presses reach 24 and the other two change nothing. Octave keys act on each
  // down, with no release needed between.
  for (int i = 0; i < 5; ++i) KeyDown(keyboard, kVkZ, notes);
  EXPECT_EQ(keyboard.baseNote, 24);
  for (int i = 0; i < 10; ++i) KeyDown(keyboard, kVkX, notes);
  EXPECT_EQ(keyboard.baseNote, 96);
  KeyDown(keyboard, kVkOem7, notes);
  // 96 + 17 = 113, the highest note the keys can reach.
  EXPECT_EQ(Sounding(), std::set<int>{113});
}

TEST_F(TypingTest, TabSustains) {
  notes.onChanged = [this] { ++sustainCalls; };
  KeyDown(keyboard, kVkTab, notes);
  const int afterFirst = sustainCalls;
  KeyDown(keyboard, kVkTab, notes);  // second down without an up: no second call
  EXPECT_EQ(sustainCalls, afterFirst);
  KeyDown(keyboard, kA, notes);
  KeyUp(keyboard, kA, notes);
  EXPECT_EQ(Sounding(), std::set<int>{60});
  // The key is already up, so only the pedal kept 60 sounding.
  KeyUp(keyboard, kVkTab, notes);
  EXPECT_TRUE(Sounding().empty());
}

TEST_F(TypingTest, ReleaseAllEndsHeldAndSustainedNotes) {
  KeyDown(keyboard, kVkTab, notes);
  KeyDown(keyboard, kA, notes);
  KeyDown(keyboard, 0x44, notes);
  ReleaseAll(keyboard, notes);
  EXPECT_TRUE(Sounding().empty());
  EXPECT_TRUE(keyboard.pressedKeys.empty());
  EXPECT_FALSE(keyboard.sustainHeld);
  EXPECT_FALSE(IsSustainActive(notes));
}

TEST_F(TypingTest, ClearAllKeepsThePressedKeys) {
  KeyDown(keyboard, kA, notes);
  ClearAllNotes(notes);
  EXPECT_TRUE(Sounding().empty());
  // Clearing the notes does not forget the key, so auto-repeat of a key still held down cannot
  // bring the note back.
  KeyDown(keyboard, kA, notes);  // still recorded as down: plays nothing
  EXPECT_TRUE(Sounding().empty());
  KeyUp(keyboard, kA, notes);
  EXPECT_TRUE(Sounding().empty());

  KeyDown(keyboard, kVkTab, notes);
  ClearAllNotes(notes);
  EXPECT_FALSE(IsSustainActive(notes));
  EXPECT_TRUE(keyboard.sustainHeld);
  KeyDown(keyboard, kVkTab, notes);  // still held: no sustain until released and pressed again
  EXPECT_FALSE(IsSustainActive(notes));
  KeyUp(keyboard, kVkTab, notes);
  KeyDown(keyboard, kVkTab, notes);
  EXPECT_TRUE(IsSustainActive(notes));
}

}  // namespace
}  // namespace veltrano
