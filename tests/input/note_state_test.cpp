#include "input/note_state.h"

#include <gtest/gtest.h>

#include "tests/input/fake_midi.h"

namespace veltrano {
namespace {

// Status sits in the low byte: note on, key 60, velocity 100 gives 0x643C90.
std::uint32_t Msg(int status, int data1, int data2) {
  return static_cast<std::uint32_t>(status | data1 << 8 | data2 << 16);
}

// A note state with two open device sources (keys 11 and 22) and a change counter.
struct Fixture : ::testing::Test {
  NoteState state;
  int changes = 0;
  void SetUp() override {
    state.onChanged = [this] { ++changes; };
    // Indexing creates an empty entry, which is what marks a device as open; without it the
    // messages would be dropped.
    state.sources[11];
    state.sources[22];
  }
  void Send(std::uintptr_t source, int status, int data1, int data2) {
    ApplyMidiMessage(state, Msg(status, data1, data2), source);
  }
  std::set<int> Notes() const { return CurrentNotes(state); }
};

using NoteStateTest = Fixture;

TEST_F(NoteStateTest, VelocityZeroIsNoteOffIncludingSustain) {
  Send(11, 0x90, 60, 100);
  Send(11, 0xB0, 64, 127);
  // The key is up, but the pedal is still down, so 60 moves from held to sustained and goes on
  // sounding.
  Send(11, 0x90, 60, 0);
  EXPECT_EQ(Notes(), std::set<int>{60});
  EXPECT_EQ(state.sources[11][0].sustained, std::set<int>{60});
  // The pedal threshold lies between 63 and 64: this value lifts it and ends the sustained note,
  // while 64 counts as down.
  Send(11, 0xB0, 64, 63);  // 63 is up
  EXPECT_TRUE(Notes().empty());
  EXPECT_FALSE(IsSustainActive(state));
}

TEST_F(NoteStateTest, PedalIsPerChannelAndPerSource) {
  Send(11, 0xB0, 64, 64);  // 64 is down
  Send(11, 0x91, 62, 90);
  Send(11, 0x81, 62, 0);  // channel 1 has no pedal
  EXPECT_TRUE(Notes().empty());
  Send(11, 0x91, 62, 90);
  Send(11, 0xB1, 64, 127);
  // Note 62 is still held by its key, so it outlives the lift and is the one note left at the end.
  Send(11, 0xB1, 64, 0);  // lifting channel 1 leaves channel 0 down
  EXPECT_TRUE(state.sources[11][0].pedalDown);
  Send(22, 0x90, 70, 90);
  Send(22, 0x80, 70, 90);  // source 22's channel 0 has no pedal
  EXPECT_EQ(Notes(), std::set<int>{62});
  EXPECT_TRUE(IsSustainActive(state));
}

TEST_F(NoteStateTest, RestruckSustainedNoteAndRepeatedNoteOff) {
  Send(11, 0xB0, 64, 127);
  Send(11, 0x90, 60, 80);
  Send(11, 0x80, 60, 0);
  Send(11, 0x90, 60, 80);  // struck again: held, no longer sustained
  EXPECT_EQ(state.sources[11][0].held, std::set<int>{60});
  EXPECT_TRUE(state.sources[11][0].sustained.empty());
  Send(11, 0x80, 60, 0);
  Send(11, 0x80, 60, 0);  // only sustained: stays sustained
  EXPECT_EQ(state.sources[11][0].sustained, std::set<int>{60});
  EXPECT_TRUE(state.sources[11][0].held.empty());
}

TEST_F(NoteStateTest, ControllersOneTwentyToOneTwentyThree) {
  Send(11, 0xB0, 64, 127);
  Send(11, 0x90, 60, 80);
  Send(11, 0x90, 64, 80);
  Send(11, 0x80, 60, 0);
  Send(11, 0xB0, 121, 0);  // ends sustained notes, keeps held ones
  EXPECT_EQ(Notes(), std::set<int>{64});
  EXPECT_FALSE(state.sources[11][0].pedalDown);
  // All sound off: silence at once, the pedal lifted.
  Send(11, 0xB0, 64, 127);
  Send(11, 0x90, 67, 80);
  Send(11, 0x80, 67, 80);
  Send(11, 0x90, 72, 80);
  Send(11, 0xB0, 120, 0);
  EXPECT_TRUE(Notes().empty());
  EXPECT_FALSE(state.sources[11][0].pedalDown);
  // All notes off releases the keys; the pedal still holds them, and what it held, until
  // it lifts. Without the pedal the notes end at once.
  Send(11, 0xB0, 64, 127);
  Send(11, 0x90, 67, 80);
  Send(11, 0x80, 67, 80);
  Send(11, 0x90, 72, 80);
  Send(11, 0xB0, 123, 0);
  EXPECT_EQ(Notes(), (std::set<int>{67, 72}));
  EXPECT_TRUE(state.sources[11][0].pedalDown);
  EXPECT_TRUE(state.sources[11][0].held.empty());
  Send(11, 0x80, 72, 0);  // its key is already up: nothing changes
  EXPECT_EQ(Notes(), (std::set<int>{67, 72}));
  Send(11, 0xB0, 64, 0);
  EXPECT_TRUE(Notes().empty());
  Send(11, 0x90, 60, 80);
  Send(11, 0xB0, 123, 0);
  EXPECT_TRUE(Notes().empty());
  Send(11, 0xB5, 7, 100);  // any other controller still makes the channel entry
  EXPECT_EQ(state.sources[11].count(5), 1u);
}

TEST_F(NoteStateTest, StopAndResetEndOnlyTheirSource) {
  for (int status : {0xFC, 0xFF}) {
    Send(11, 0x90, 60, 80);
    Send(22, 0x93, 61, 80);
    Send(11, status, 0, 0);
    EXPECT_EQ(Notes(), std::set<int>{61}) << status;
    // The channels are dropped but the source's own entry stays, so the next pass can play on it
    // again.
    EXPECT_TRUE(state.sources[11].empty());
    Send(22, 0x83, 61, 0);
  }
}

TEST_F(NoteStateTest, SameNoteOnTwoSourcesIsListedOnce) {
  Send(11, 0x90, 60, 80);
  Send(22, 0x90, 60, 80);
  EXPECT_EQ(Notes(), std::set<int>{60});
  Send(11, 0x80, 60, 0);
  // Source 22 still holds the key; the note leaves the set when its last holder releases it.
  EXPECT_EQ(Notes(), std::set<int>{60});
}

TEST_F(NoteStateTest, IgnoredMessagesStillRunTheCallback) {
  const int before = changes;
  for (int status : {0xA0, 0xC0, 0xD0, 0xE0, 0xF8, 0xFE, 0xF0, 0x7F, 0x00}) Send(11, status, 60, 100);
  EXPECT_TRUE(Notes().empty());
  // One callback for each of the nine statuses, though no note changed. A dropped source differs:
  // it runs none.
  EXPECT_EQ(changes, before + 9);
  EXPECT_TRUE(state.sources[11].empty());
}

TEST_F(NoteStateTest, SourceChecks) {
  Send(33, 0x90, 60, 80);  // closed device: dropped without a callback
  Send(0, 0x90, 61, 80);   // DAW port not enabled
  EXPECT_TRUE(Notes().empty());
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(state.sources.count(33), 0u);
  EXPECT_EQ(state.sources.count(0), 0u);
  state.dawSourceEnabled = true;
  Send(0, 0x90, 61, 80);
  EXPECT_EQ(Notes(), std::set<int>{61});
  ReleaseDawSource(state);
  EXPECT_TRUE(Notes().empty());
  const int before = changes;
  ReleaseDawSource(state);  // nothing to release: no callback
  EXPECT_EQ(changes, before);
}

TEST_F(NoteStateTest, DataBytesAreMaskedToSevenBits) {
  // 0x80 + 60 is 0xBC, which masks to 60; velocity 0xFF masks to 127, and the byte above it is
  // ignored.
  ApplyMidiMessage(state, 0x90u | (0x80u + 60u) << 8 | 0xFFu << 16 | 0xAB000000u, 11);
  EXPECT_EQ(Notes(), std::set<int>{60});
  ApplyMidiMessage(state, 0x90u | 61u << 8 | 0x80u << 16, 11);  // velocity 0x80 masks to 0: note off
  EXPECT_EQ(Notes(), std::set<int>{60});
}

TEST_F(NoteStateTest, TypingAndClearAll) {
  TypingNoteOn(state, 60);
  SetTypingSustain(state, true);
  TypingNoteOff(state, 60);
  EXPECT_EQ(Notes(), std::set<int>{60});
  EXPECT_TRUE(IsSustainActive(state));
  Send(11, 0x90, 64, 80);
  ClearAllNotes(state);
  EXPECT_TRUE(Notes().empty());
  EXPECT_FALSE(IsSustainActive(state));
  // Keeping the entries matters because a message from a source without one is dropped, so open
  // devices would fall silent after a clear.
  EXPECT_EQ(state.sources.size(), 2u);  // source entries stay
}

}  // namespace
}  // namespace veltrano
