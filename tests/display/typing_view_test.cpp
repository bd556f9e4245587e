#include "display/typing_view.h"
#include "display/palette.h"

#include <gtest/gtest.h>

namespace veltrano {
namespace {

struct Picture {
  DrawContext context;
  DrawRecorder recorder;
  Picture(TypingView view, const std::set<int>& notes, bool sustain, float w = 608, float h = 198, int middleC = 3) {
    // The context holds this member's address, so a copied Picture would still point at the
    // original's recorder.
    context.recorder = &recorder;
    InitOffscreen(context, static_cast<int>(w), static_cast<int>(h), 96);
    BeginFrame(context);
    view.notes = notes;
    view.sustain = sustain;
    view.middleC = middleC;
    DrawTypingWindow(view, context, w, h);
    EndFrame(context);
  }
  // The rounded rectangle whose left edge is at x and top at y.
  const DrawRecord* CapAt(float x, float y) const {
    // The tolerance absorbs float rounding in positions such as 172.6; the first match in drawing
    // order wins.
    for (const DrawRecord* r : recorder.OfKind(DrawKind::RoundRect))
      if (std::abs(r->x - x) < 0.01f && std::abs(r->y - y) < 0.01f) return r;
    return nullptr;
  }
};

bool IsLit(const DrawRecord* r) {
  const Color accent = palette::kLight.AccentColor;
  return r && r->color.r == accent.r && r->color.g == accent.g && r->color.b == accent.b;
}

TEST(TypingWindow, Layout) {
  TypingView keyboard;
  const Picture p(keyboard, {}, false);
  const auto& first = p.recorder.records.front();
  EXPECT_EQ(first.kind, DrawKind::Rect);
  EXPECT_FLOAT_EQ(first.w, 608);
  const DrawRecord* panel = p.CapAt(12, 20);
  ASSERT_TRUE(panel);
  // The panel keeps 12 at each side, 608 - 24, and 20 above with 12 below, 198 - 32.
  EXPECT_FLOAT_EQ(panel->w, 584);
  EXPECT_FLOAT_EQ(panel->h, 166);
  for (int i = 0; i < 11; ++i) {
    const DrawRecord* cap = p.CapAt(146.0f + 38.0f * i, 48);
    ASSERT_TRUE(cap) << i;
    EXPECT_FLOAT_EQ(cap->w, 35);
    EXPECT_FLOAT_EQ(cap->h, 102);
  }
  // Black caps sit 26.6 right of their white cap, at the same pitch of 38. 248.6 and 400.6 are
  // left out, since E-F and B-C have no black key between them.
  for (float x : {172.6f, 210.6f, 286.6f, 324.6f, 362.6f, 438.6f, 476.6f}) {
    const DrawRecord* cap = p.CapAt(x, 48);
    ASSERT_TRUE(cap) << x;
    EXPECT_FLOAT_EQ(cap->h, 52);
    EXPECT_EQ(cap->color.r, 0);
  }
  const DrawRecord* a = p.recorder.FindText("A");
  ASSERT_TRUE(a);
  EXPECT_FLOAT_EQ(a->x, 152);
  EXPECT_FLOAT_EQ(a->y, 126);
  const DrawRecord* w = p.recorder.FindText("W");
  ASSERT_TRUE(w);
  EXPECT_FLOAT_EQ(w->x, 172.6f);
  EXPECT_EQ(w->alignment, 1);
  EXPECT_TRUE(p.recorder.FindText("Z  \u2212"));
  EXPECT_TRUE(p.recorder.FindText("+  X"));
  EXPECT_TRUE(p.recorder.FindText("Octave C3"));
  EXPECT_TRUE(p.recorder.FindText("INPUT"));
  EXPECT_TRUE(p.recorder.FindText("sustain  tab"));
  EXPECT_EQ(p.CapAt(24, 48)->color.a, 0.88f);
}

TEST(TypingWindow, LitCapsFollowTheNotesAndTheOctave) {
  TypingView keyboard;
  // Caps count semitones from the base note 60, so the eleventh white cap is 60 + 17 = 77.
  const Picture c3(keyboard, {60, 61, 77}, true);
  EXPECT_TRUE(IsLit(c3.CapAt(146, 48)));        // A plays 60
  EXPECT_TRUE(IsLit(c3.CapAt(172.6f, 48)));     // W plays 61
  EXPECT_TRUE(IsLit(c3.CapAt(146 + 38 * 10, 48)));  // ' plays 77
  EXPECT_FALSE(IsLit(c3.CapAt(146 + 38 * 7, 48)));  // K plays 72
  EXPECT_EQ(c3.CapAt(24, 48)->color.a, 1.0f);       // sustain from any source
  // One octave down, the sounding 60 moves from cap A to cap K.
  keyboard.baseNote = 48;
  const Picture c2(keyboard, {60}, false);
  EXPECT_FALSE(IsLit(c2.CapAt(146, 48)));
  EXPECT_TRUE(IsLit(c2.CapAt(146 + 38 * 7, 48)));
}

TEST(TypingWindow, OctaveLabelsAndChinese) {
  for (auto [base, label] : {std::pair{24, "Octave C0"}, {36, "Octave C1"}, {48, "Octave C2"}, {60, "Octave C3"},
                             {72, "Octave C4"}, {84, "Octave C5"}, {96, "Octave C6"}}) {
    TypingView keyboard;
    keyboard.baseNote = base;
    const Picture p(keyboard, {}, false);
    EXPECT_TRUE(p.recorder.FindText(label)) << base;
  }
  TypingView zh;
  zh.language = Language::Chinese;
  const Picture p(zh, {}, false);
  EXPECT_TRUE(p.recorder.FindText("\u8f93\u5165"));
  EXPECT_TRUE(p.recorder.FindText("\u4e3b\u952e\u533a\u6f14\u594f\u97f3\u7b26"));
  EXPECT_TRUE(p.recorder.FindText("\u5ef6\u97f3  Tab"));
  EXPECT_TRUE(p.recorder.FindText("\u516b\u5ea6 C3"));
  EXPECT_TRUE(p.recorder.FindText("Z  \u2212"));
  EXPECT_TRUE(p.recorder.FindText("A"));
}

TEST(TypingWindow, OctaveLabelWithMiddleCAsC4) {
  TypingView keyboard;
  EXPECT_TRUE(Picture(keyboard, {}, false).recorder.FindText("Octave C3"));
  // The temporary Picture lives to the end of the statement, so the record found is still valid
  // when tested.
  EXPECT_TRUE(Picture(keyboard, {}, false, 608, 198, 4).recorder.FindText("Octave C4"));
}

TEST(TypingWindow, LargerWindowGrowsOnlyThePanel) {
  TypingView keyboard;
  const Picture p(keyboard, {}, false, 800, 300);
  EXPECT_FLOAT_EQ(p.CapAt(12, 20)->w, 776);
  EXPECT_FLOAT_EQ(p.CapAt(12, 20)->h, 268);
  EXPECT_TRUE(p.CapAt(146, 48));
}

}  // namespace
}  // namespace veltrano
