// Packing of raw MIDI bytes (JACK) and sequencer events (ALSA) into short messages.
#include "platform/midi_convert.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(MidiConvert, RawBytes) {
  const struct { std::vector<std::uint8_t> bytes; bool accepted; std::uint32_t message; } rows[] = {
      {{0x90, 60, 100}, true, 0x90u | 60u << 8 | 100u << 16},
      {{0x8F, 60, 0}, true, 0x8Fu | 60u << 8},
      {{0xB3, 64, 127}, true, 0xB3u | 64u << 8 | 127u << 16},
      {{0xC2, 5}, true, 0xC2u | 5u << 8},               // program change: one data byte
      {{0xD0, 90}, true, 0xD0u | 90u << 8},
      {{0xE0, 0, 64}, true, 0xE0u | 64u << 16},
      {{0xFC}, true, 0xFCu},                             // Stop
      {{0xFF}, true, 0xFFu},                             // Reset
      {{0xF8}, false, 0}, {{0xFE}, false, 0}, {{0xF0, 1, 2, 0xF7}, false, 0},  // clock, sensing, sysex
      {{0x90, 60}, false, 0},                            // short
      {{0x90, 0x80, 1}, false, 0},                       // a data byte with its top bit
      {{60, 100}, false, 0},                             // running status is not kept
      {{}, false, 0},
  };
  for (const auto& r : rows) {
    std::uint32_t message = 0;
    EXPECT_EQ(PackRawMidi(r.bytes.data(), r.bytes.size(), message), r.accepted);
    if (r.accepted) EXPECT_EQ(message, r.message);
  }
}

TEST(MidiConvert, SequencerEvents) {
  std::uint32_t m = 0;
  SeqEvent on{SeqKind::NoteOn, 3, 60, 100};
  ASSERT_TRUE(PackSeqEvent(on, m));
  EXPECT_EQ(m, 0x93u | 60u << 8 | 100u << 16);
  SeqEvent off{SeqKind::NoteOff, 0, 61, 0};
  ASSERT_TRUE(PackSeqEvent(off, m));
  EXPECT_EQ(m, 0x80u | 61u << 8);
  SeqEvent pedal{SeqKind::Controller, 15, 0, 0, 64, 127};
  ASSERT_TRUE(PackSeqEvent(pedal, m));
  EXPECT_EQ(m, 0xBFu | 64u << 8 | 127u << 16);
  SeqEvent bend{SeqKind::PitchBend, 0, 0, 0, 0, 8191};
  ASSERT_TRUE(PackSeqEvent(bend, m));
  EXPECT_EQ(m, 0xE0u | 0x7Fu << 8 | 0x7Fu << 16);
  bend.value = -8192;
  ASSERT_TRUE(PackSeqEvent(bend, m));
  EXPECT_EQ(m, 0xE0u);
  ASSERT_TRUE(PackSeqEvent({SeqKind::Stop}, m));
  EXPECT_EQ(m, 0xFCu);
  ASSERT_TRUE(PackSeqEvent({SeqKind::Reset}, m));
  EXPECT_EQ(m, 0xFFu);
  EXPECT_FALSE(PackSeqEvent({SeqKind::Other}, m));
  SeqEvent wild{SeqKind::NoteOn, 300, 1000, 1000};  // fields are masked to their ranges
  ASSERT_TRUE(PackSeqEvent(wild, m));
  EXPECT_EQ(m & 0xFF, 0x90u | (300 & 0x0F));
  EXPECT_LE((m >> 8) & 0xFF, 0x7Fu);
}

}  // namespace
}  // namespace platform
