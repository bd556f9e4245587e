// Staff, main view and strip view geometry against the recorder.
#include <gtest/gtest.h>

#include <cmath>

#include "display/frame.h"
#include "display/main_view.h"
#include "display/palette.h"
#include "display/staff.h"
#include "display/strip_view.h"
#include "display/ui_text.h"
#include "platform/draw.h"
#include "engine/chord_analysis.h"
#include "engine/chord_display.h"
#include "engine/roman_numeral.h"

namespace veltrano {
namespace {

bool SameColor(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

struct Scene {
  DrawContext context;
  DrawRecorder recorder;
  explicit Scene(int w = 920, int h = 520) {
    context.recorder = &recorder;
    InitOffscreen(context, w, h, 96);
    BeginFrame(context);
  }
  std::vector<const DrawRecord*> Heads() const {
    std::vector<const DrawRecord*> heads;
    for (const DrawRecord* r : recorder.OfKind(DrawKind::Glyph))
      if (r->text == "notehead") heads.push_back(r);
    return heads;
  }
  // Accidental glyphs in drawing order after the first `skip` (the key signature comes first).
  std::vector<const DrawRecord*> Accidentals(size_t skip = 0) const {
    std::vector<const DrawRecord*> found;
    for (const DrawRecord* r : recorder.OfKind(DrawKind::Glyph)) {
      if (r->text == "notehead") continue;
      if (skip > 0) {
        --skip;
        continue;
      }
      found.push_back(r);
    }
    return found;
  }
};

// The staff of the main view's card for a note set and key.
struct CardStaff : Scene {
  MusicGlyphSet glyphs = BuildGlyphs();
  StaffFrame f = ComputeStaffFrame(120, 180, 268, 166);
  CardStaff(std::set<int> notes, const char* key = "") {
    FrameInput input;
    input.notes = std::move(notes);
    input.key = FindKey(key);
    const ViewFrame frame = BuildFrame(input);
    DrawStaff(context, {120, 180, 268, 166}, frame.spelled, frame.key, nullptr, glyphs);
  }
  double CentreY(const DrawRecord* r) const { return r->y + r->h / 2; }
  double CentreX(const DrawRecord* r) const { return r->x + r->w / 2; }
  // Staff step of a notehead from its staff's bottom line.
  int Step(const DrawRecord* head, bool treble) const {
    const double bottom = (treble ? f.trebleTop : f.bassTop) + 4 * f.sp;
    return static_cast<int>(std::lround((bottom - CentreY(head)) / (f.sp / 2)));
  }
};

TEST(Staff, FrameOfTheCardBox) {
  const StaffFrame f = ComputeStaffFrame(120, 180, 268, 166);
  EXPECT_NEAR(f.s, 0.83, 1e-9);
  EXPECT_NEAR(f.sp, 9.545, 1e-9);
  EXPECT_NEAR(f.x0, 151.08, 1e-9);
  EXPECT_NEAR(f.y0, 180, 1e-9);
  EXPECT_NEAR(248 * f.s, 205.84, 1e-9);
  EXPECT_NEAR(f.trebleTop, 180 + 25.5 * 0.83, 1e-9);
  EXPECT_NEAR(f.noteX, 151.08 + 184 * 0.83, 1e-9);
  EXPECT_NEAR(f.shiftX, 151.08 + 169.54 * 0.83, 1e-9);
}

TEST(Staff, NotePlacementAndLedgerLines) {
  const struct { int note; bool treble; int step; int ledgers; } rows[] = {
      {60, true, -2, 1}, {59, false, 9, 0}, {81, true, 10, 1}, {84, true, 12, 2},
      {40, false, -2, 1}, {36, false, -4, 2}, {43, false, 0, 0}, {64, true, 0, 0}, {77, true, 8, 0}};
  for (const auto& r : rows) {
    CardStaff staff({r.note});
    const auto heads = staff.Heads();
    ASSERT_EQ(heads.size(), 1u) << r.note;
    EXPECT_EQ(staff.Step(heads[0], r.treble), r.step) << r.note;
    EXPECT_EQ(static_cast<int>(staff.recorder.OfKind(DrawKind::Line).size()), r.ledgers) << r.note;
    for (const DrawRecord* line : staff.recorder.OfKind(DrawKind::Line)) {
      EXPECT_NEAR(line->w - line->x, 2.1 * staff.f.sp, 1e-3);  // 1.05 sp either side
      EXPECT_FLOAT_EQ(line->strokeWidth, 1.1f);
    }
  }
}

TEST(Staff, EnharmonicSpellingsShareAPosition) {
  // E and E# (F spelled in C# major), C and Cb (B spelled in Cb major).
  CardStaff e({64}), eSharp({65}, "C#"), c({72}), cFlat({71}, "Cb");
  EXPECT_NEAR(e.CentreY(e.Heads()[0]), eSharp.CentreY(eSharp.Heads()[0]), 1e-4);
  EXPECT_NEAR(c.CentreY(c.Heads()[0]), cFlat.CentreY(cFlat.Heads()[0]), 1e-4);
}

TEST(Staff, SecondsMoveToTheLeftColumn) {
  CardStaff three({60, 62, 64});
  auto heads = three.Heads();
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_NEAR(three.CentreX(heads[0]), three.f.noteX, 1e-3);
  EXPECT_NEAR(three.CentreX(heads[1]), three.f.shiftX, 1e-3);
  EXPECT_NEAR(three.CentreX(heads[2]), three.f.noteX, 1e-3);
  CardStaff four({60, 62, 64, 65});
  heads = four.Heads();
  ASSERT_EQ(heads.size(), 4u);
  const double expected[] = {four.f.noteX, four.f.shiftX, four.f.noteX, four.f.shiftX};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(four.CentreX(heads[i]), expected[i], 1e-3) << i;
  // Treble notes come first, each staff by step.
  CardStaff both({48, 72, 50});
  heads = both.Heads();
  EXPECT_LT(both.CentreY(heads[0]), both.CentreY(heads[1]));
  EXPECT_EQ(both.Step(heads[1], false), -2 + 7 - 4 + 2);
}

TEST(Staff, AccidentalColumnsAndWords) {
  // Four stacked accidentals a step apart: columns 0, 1, 2 and 2 again.
  CardStaff stacked({61, 63, 66, 68});  // C# D# F# G#: each within 1.1 sp of the one below
  const auto accidentals = stacked.Accidentals();
  ASSERT_EQ(accidentals.size(), 4u);
  const double base = std::min(stacked.f.shiftX, stacked.f.noteX) - 2.35 * stacked.f.sp;
  const int columns[] = {0, 1, 2, 2};
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(stacked.CentreX(accidentals[i]), base - 1.05 * stacked.f.sp * columns[i], 1e-3) << i;
  // No key: no naturals, sharps and flats as spelled.
  CardStaff plain({65});
  EXPECT_TRUE(plain.Accidentals().empty());
  CardStaff sharp({66});
  ASSERT_EQ(sharp.Accidentals().size(), 1u);
  EXPECT_EQ(sharp.Accidentals()[0]->text, "sharp");
  CardStaff flat({70, 74, 77});  // Bb major: the B is written with a flat
  EXPECT_EQ(flat.Accidentals()[0]->text, "flat");
  // In a key: matching notes show nothing, a natural shows "natural".
  CardStaff inKey({66, 69, 73}, "D");
  EXPECT_TRUE(inKey.Accidentals(4).empty());
  CardStaff natural({64, 67, 71}, "Eb");
  ASSERT_EQ(natural.Accidentals(6).size(), 2u);  // E and B against the flats of Eb; G is in the key
  for (const DrawRecord* r : natural.Accidentals(6)) EXPECT_EQ(r->text, "natural");
}

TEST(Staff, SevenSharpsAndSevenFlats) {
  for (const char* key : {"C#", "Cb"}) {
    CardStaff staff({}, key);
    const auto marks = staff.Accidentals();
    ASSERT_EQ(marks.size(), 14u) << key;
    const bool sharps = std::string(key) == "C#";
    // Steps from the bottom line on each staff, in signature order.
    const int trebleSteps[2][7] = {{8, 5, 9, 6, 3, 7, 4}, {4, 7, 3, 6, 2, 5, 1}};
    for (int i = 0; i < 7; ++i) {
      const DrawRecord* treble = marks[2 * i];
      const DrawRecord* bass = marks[2 * i + 1];
      EXPECT_EQ(treble->text, sharps ? "sharp" : "flat");
      EXPECT_NEAR(staff.CentreX(treble), staff.f.sigX + i * 0.78 * staff.f.sp, 1e-3);
      const double offset = sharps ? 0 : -0.08 * staff.f.sp;
      const double trebleY = staff.f.trebleTop + 4 * staff.f.sp - trebleSteps[sharps ? 0 : 1][i] * staff.f.sp / 2;
      EXPECT_NEAR(staff.CentreY(treble), trebleY + offset, 1e-3) << key << " " << i;
      // The bass staff carries the same pattern a staff lower (two steps lower from G2).
      const double bassY = staff.f.bassTop + 4 * staff.f.sp - (trebleSteps[sharps ? 0 : 1][i] - 2) * staff.f.sp / 2;
      EXPECT_NEAR(staff.CentreY(bass), bassY + offset, 1e-3) << key << " " << i;
    }
  }
}

TEST(Staff, NotesFarOutsideTheMidiRangeDoNotHang) {
  CardStaff staff({INT32_MIN, -500, 1000, INT32_MAX});
  EXPECT_EQ(staff.Heads().size(), 4u);
  EXPECT_LE(staff.recorder.OfKind(DrawKind::Line).size(), 4u * 40u);
}

// A frame built from `input` and drawn, as the program paints.
ViewLayout RenderInput(const FrameInput& input, DrawContext& context, float w, float h) {
  ViewResources resources;
  return Render(BuildFrame(input), resources, context, w, h);
}

struct ViewScene : Scene {
  FrameInput input;
  ViewLayout layout;
  ViewScene(std::set<int> notes, int w = 920, int h = 520) : Scene(w, h) { input.notes = std::move(notes); }
  void Draw(float w = 920, float h = 520) { layout = RenderInput(input, context, w, h); }
  std::vector<const DrawRecord*> Chips() const {
    std::vector<const DrawRecord*> chips;
    for (const DrawRecord* r : recorder.OfKind(DrawKind::RoundRect))
      if (r->y == 134 && r->h == 30) chips.push_back(r);
    return chips;
  }
};

std::vector<std::string> gLogWrites;

TEST(MainView, ThePaintIsLoggedInOneWrite) {
  for (bool strip : {false, true}) {
    gLogWrites.clear();
    Scene scene(920, 520);
    FrameInput input;
    input.notes = {60, 64, 67};
    input.strip = strip;
    ViewResources resources;
    Render(BuildFrame(input), resources, scene.context, 920, 520, [](std::string_view lines) { gLogWrites.emplace_back(lines); });
    ASSERT_EQ(gLogWrites.size(), 1u);
    EXPECT_EQ(gLogWrites[0], std::string("Render entry\r\n  strip=") + (strip ? "1" : "0") +
                                 " notes=3 60 64 67\r\n  AnalyzeChord done");
  }
}

TEST(MainView, ChipWidthsAndTheAreaEdge) {
  ViewScene one({60, 61});
  one.input.key = nullptr;
  one.Draw();
  auto chips = one.Chips();
  ASSERT_EQ(chips.size(), 2u);
  EXPECT_FLOAT_EQ(chips[0]->w, 32);  // "C"
  EXPECT_FLOAT_EQ(chips[1]->w, 40);  // "C#" (two bytes)
  EXPECT_FLOAT_EQ(chips[1]->x, 92 + 32 + 7);
  EXPECT_TRUE(SameColor(chips[0]->color, palette::kLight.AccentColor));  // the root
  EXPECT_TRUE(SameColor(chips[1]->color, palette::kLight.PlainChipFill));
  // Three bytes: a double sharp (F## in G# minor's F##dim).
  ViewScene three({67, 70, 73});
  three.input.key = FindKey("G#m");
  three.Draw();
  chips = three.Chips();
  ASSERT_EQ(chips.size(), 3u);
  EXPECT_FLOAT_EQ(chips[0]->w, 46);
  // A long cluster stops at the area's edge: x of the next chip may not pass 92+294-28.
  std::set<int> cluster;
  for (int n = 48; n < 72; ++n) cluster.insert(n);
  ViewScene many(cluster);
  many.Draw();
  chips = many.Chips();
  ASSERT_GT(chips.size(), 3u);
  EXPECT_LT(chips.size(), 24u);
  const DrawRecord* last = chips.back();
  EXPECT_GT(last->x + last->w + 7, 92 + 294 - 28);
  EXPECT_LE(chips[chips.size() - 2]->x + chips[chips.size() - 2]->w + 7, 92 + 294 - 28);
}

// A detected key's label fits its button on one line: the words where they fit, else the
// key with a tick; the words stay the frame's (the accessible name reads them).
TEST(MainView, TheDetectedKeyFitsItsButton) {
  ViewScene detected({60, 64, 67});
  detected.input.key = FindKey("G");
  detected.input.keyDetected = true;
  detected.Draw();
  const ViewFrame frame = BuildFrame(detected.input);
  EXPECT_EQ(frame.keyButtonText, "G major (detected)");
  EXPECT_FALSE(detected.recorder.FindText("G major (detected)"));
  EXPECT_TRUE(detected.recorder.FindText("G \u2713"));
  detected.input.key = FindKey("F#m");
  EXPECT_EQ(BuildFrame(detected.input).keyButtonShort, "F\u266fm \u2713");
  ViewScene chosen({60, 64, 67});
  chosen.input.key = FindKey("G");
  chosen.Draw();
  EXPECT_TRUE(chosen.recorder.FindText("G major"));
}

// How to play, in the chord area, while nothing sounds; in Chinese too; never in a host.
TEST(MainView, TheHintStandsWhereTheChordWillBe) {
  ViewScene hint({});
  hint.input.showHint = true;
  hint.Draw();
  const DrawRecord* text = hint.recorder.FindText(UiText(Language::English, Text::HintFirstStart));
  ASSERT_TRUE(text);
  EXPECT_GE(text->x, 68);
  EXPECT_LE(text->y + text->h, 360);
  ViewScene chinese({});
  chinese.input.showHint = true;
  chinese.input.language = Language::Chinese;
  chinese.input.hint = Text::HintTypingKeys;
  chinese.Draw();
  EXPECT_TRUE(chinese.recorder.FindText(UiText(Language::Chinese, Text::HintTypingKeys)));
  ViewScene playing({60, 64, 67});
  playing.input.showHint = true;
  playing.Draw();
  EXPECT_FALSE(playing.recorder.FindText(UiText(Language::English, Text::HintFirstStart)));
  ViewScene host({});
  host.input.showHint = true;
  host.input.inHost = true;
  host.Draw();
  EXPECT_FALSE(host.recorder.FindText(UiText(Language::English, Text::HintFirstStart)));
}

TEST(MainView, ChordTextsAndAlternates) {
  ViewScene view({64, 60, 67});
  view.Draw();
  EXPECT_TRUE(view.recorder.FindText("Cmaj"));
  EXPECT_TRUE(view.recorder.FindText("Major  Root position"));
  EXPECT_TRUE(view.recorder.FindText("R root   3 tone   5 tone"));
  // The bass comes first when it is not the root; tones that did not sound come last.
  EXPECT_EQ(ChordTonesLine(*AnalyzeChord(std::set<int>{64, 67, 72}), {64, 67, 72}, Language::English), "3 bass   5 tone   R root");
  EXPECT_EQ(ChordTonesLine(*AnalyzeChord(std::set<int>{60, 64, 67}), {60, 64, 67}, Language::Chinese),
            "R \u6839\u97f3   3 \u97f3   5 \u97f3");
  const ChordResult missing = *AnalyzeChord(std::set<int>{60, 64, 67, 70});
  EXPECT_EQ(ChordTonesLine(missing, {60, 64}, Language::Chinese), "R \u6839\u97f3   3 \u97f3   5 \u97f3   b7 \u97f3");
  ViewScene altered({55, 59, 63, 65, 68});
  altered.Draw();
  const DrawRecord* line = altered.recorder.FindText("Alternate: G7(b9,#5)  \u00b7  Abm6/G");
  ASSERT_TRUE(line);
  EXPECT_FLOAT_EQ(line->x, 466);
  EXPECT_FLOAT_EQ(line->y, 266);
  EXPECT_FLOAT_EQ(line->w, 920 - 522);
  EXPECT_FLOAT_EQ(line->size, 13);
  EXPECT_FALSE(view.recorder.FindText("Alternate: "));
}

const DrawRecord* KeyRect(const DrawRecorder& recorder, float x, float y) {
  const DrawRecord* found = nullptr;
  for (const DrawRecord* r : recorder.OfKind(DrawKind::Rect))
    if (x >= r->x && x < r->x + r->w && y >= r->y && y < r->y + r->h) found = r;  // topmost wins
  return found;
}

TEST(MainView, KeyboardColours) {
  // C E G with C# (root C): 12 and 120 lie outside the keyboard.
  ViewScene view({12, 60, 61, 64, 67, 108, 120});
  view.Draw();
  const float kw = 920.0f / 52, top = 520 - 94;
  // White key i starts at i * kw: 21 is key 0, 108 key 51, middle C key 23.
  EXPECT_TRUE(SameColor(KeyRect(view.recorder, 1, top + 80)->color, palette::kLight.WhiteColor));
  EXPECT_TRUE(SameColor(KeyRect(view.recorder, 51 * kw + 1, top + 80)->color, palette::kLight.AccentColor));  // C is the root
  EXPECT_TRUE(SameColor(KeyRect(view.recorder, 23 * kw + 1, top + 80)->color, palette::kLight.AccentColor));
  EXPECT_TRUE(SameColor(KeyRect(view.recorder, 25 * kw + 1, top + 80)->color, palette::kLight.PressedWhiteKey));  // E
  EXPECT_TRUE(SameColor(KeyRect(view.recorder, 24 * kw + 1, top + 80)->color, palette::kLight.WhiteColor));       // D
  EXPECT_TRUE(SameColor(KeyRect(view.recorder, 24 * kw, top + 10)->color, palette::kLight.PressedBlackKey));      // C#
  EXPECT_TRUE(SameColor(KeyRect(view.recorder, 25 * kw, top + 10)->color, palette::kLight.BlackKey));             // D#
  int keys = 0;
  for (const DrawRecord* r : view.recorder.OfKind(DrawKind::Rect)) keys += r->y == top;
  EXPECT_EQ(keys, 88);
  // Notes outside 21..108 have chips and heads but no key.
  EXPECT_EQ(view.Heads().size(), 7u);
  ViewScene lowest({21, 24, 28});  // A minor: the first key is the root
  lowest.Draw();
  EXPECT_TRUE(SameColor(KeyRect(lowest.recorder, 1, top + 80)->color, palette::kLight.AccentColor));
  EXPECT_TRUE(view.recorder.FindText("C3"));
  EXPECT_TRUE(view.recorder.FindText("C7"));
  EXPECT_TRUE(view.recorder.FindText("C0"));
}

TEST(MainView, NoNotes) {
  ViewScene view({});
  view.input.sustain = true;
  view.Draw();
  EXPECT_TRUE(view.Chips().empty());
  EXPECT_TRUE(view.Heads().empty());
  EXPECT_TRUE(view.recorder.OfKind(DrawKind::Glyph).empty());
  const auto ellipses = view.recorder.OfKind(DrawKind::Ellipse);
  ASSERT_EQ(ellipses.size(), 1u);
  EXPECT_TRUE(SameColor(ellipses[0]->color, palette::kLight.SustainOnColor));
  EXPECT_FLOAT_EQ(ellipses[0]->y, 520 - 119);
  for (const DrawRecord* r : view.recorder.OfKind(DrawKind::Rect))
    EXPECT_FALSE(SameColor(r->color, palette::kLight.AccentColor) || SameColor(r->color, palette::kLight.PressedWhiteKey));
  EXPECT_TRUE(view.recorder.FindText("Sustain"));
  EXPECT_TRUE(view.recorder.FindText("Veltrano"));
  EXPECT_TRUE(view.recorder.FindText("V1.1.1"));
  EXPECT_TRUE(view.recorder.FindText("All Devices"));
}

TEST(MainView, NarrowWindowAndChinese) {
  ViewScene narrow({60, 64, 67});
  narrow.Draw(600, 520);
  const DrawRecord* symbol = narrow.recorder.FindText("Cmaj");
  ASSERT_TRUE(symbol);
  EXPECT_FLOAT_EQ(symbol->w, 78);
  ViewScene zh({60, 64, 67});
  zh.input.language = Language::Chinese;
  zh.Draw();
  EXPECT_TRUE(zh.recorder.FindText("\u5ef6\u97f3"));
  EXPECT_TRUE(zh.recorder.FindText("\u8c03\u6027: \u81ea\u52a8"));
  EXPECT_TRUE(zh.recorder.FindText("\u5168\u90e8\u8bbe\u5907"));
  EXPECT_TRUE(zh.recorder.FindText("\u5927\u8c03  \u539f\u4f4d"));
  ViewScene alt({55, 59, 63, 65, 68});
  alt.input.language = Language::Chinese;
  alt.Draw();
  EXPECT_TRUE(alt.recorder.FindText("\u5176\u4ed6\u53eb\u6cd5: G7(b9,#5)  \u00b7  Abm6/G"));
}

// The button boxes drawn with `fill`, in drawing order.
std::vector<ButtonRect> DrawnBoxes(const DrawRecorder& recorder, Color fill) {
  std::vector<ButtonRect> boxes;
  for (const DrawRecord* r : recorder.OfKind(DrawKind::RoundRect))
    if (SameColor(r->color, fill)) boxes.push_back({ViewButton::None, r->x, r->y, r->w, r->h});
  return boxes;
}

void ExpectSameRects(const std::vector<ButtonRect>& drawn, std::span<const ButtonRect> hit) {
  ASSERT_EQ(drawn.size(), hit.size());
  for (size_t i = 0; i < hit.size(); ++i) {
    EXPECT_FLOAT_EQ(drawn[i].x, hit[i].x) << i;
    EXPECT_FLOAT_EQ(drawn[i].y, hit[i].y) << i;
    EXPECT_FLOAT_EQ(drawn[i].w, hit[i].w) << i;
    EXPECT_FLOAT_EQ(drawn[i].h, hit[i].h) << i;
  }
}

// Every button hits on its edges and corners, and nothing hits just outside them.
void ExpectHitsOnTheEdges(const ViewLayout& view, std::span<const ButtonRect> buttons) {
  for (const ButtonRect& r : buttons) {
    const int id = static_cast<int>(r.button);
    for (auto [x, y] : {std::pair{r.x, r.y}, {r.x + r.w, r.y + r.h}, {r.x + r.w / 2, r.y + r.h / 2}})
      EXPECT_EQ(HitButton(view, x, y), r.button) << id << " at " << x << "," << y;
    for (auto [x, y] : {std::pair{r.x - 0.3f, r.y + 1}, {r.x + r.w + 0.3f, r.y + 1}, {r.x + 1, r.y - 0.3f},
                        {r.x + 1, r.y + r.h + 0.3f}})
      EXPECT_NE(HitButton(view, x, y), r.button) << id << " at " << x << "," << y;
  }
}

TEST(MainView, HitTestsReadTheDrawnRectangles) {
  ViewScene scene({60, 64, 67});
  scene.Draw();
  ExpectSameRects(DrawnBoxes(scene.recorder, palette::kLight.HeaderButtonFill), HeaderButtons());
  ExpectHitsOnTheEdges(scene.layout, HeaderButtons());
  EXPECT_EQ(HitButton(scene.layout, 751, 40), ViewButton::None);  // between two buttons
  EXPECT_EQ(HitButton(scene.layout, 466, 150), ViewButton::None);
}

// Wider than 920 DIP (a plug-in window drawn out sideways), the header's buttons keep to
// the right edge, where the clicks find them.
TEST(MainView, TheHeaderFollowsAWideWindow) {
  ViewScene scene({60, 64, 67}, 1400, 520);
  scene.input.inHost = true;
  scene.Draw(1400, 520);
  const std::vector<ButtonRect> drawn = DrawnBoxes(scene.recorder, palette::kLight.HeaderButtonFill);
  ASSERT_EQ(drawn.size(), 2u);  // a host's view: the key and the language
  EXPECT_EQ(drawn[0].x, HeaderButton(ViewButton::KeySelector).x + 480);
  EXPECT_EQ(drawn[1].x + drawn[1].w, HeaderButton(ViewButton::Language).x + HeaderButton(ViewButton::Language).w + 480);
  EXPECT_EQ(HitButton(scene.layout, drawn[1].x + 4, drawn[1].y + 4), ViewButton::Language);
  EXPECT_EQ(HitButton(scene.layout, HeaderButton(ViewButton::Language).x + 4, drawn[1].y + 4), ViewButton::None);
}

// The strip's staff card holds the staff with its key signature when nothing sounds, and
// the notes when a chord does.
TEST(StripView, TheStaffCardIsNeverAnEmptyBox) {
  for (const std::set<int>& notes : {std::set<int>{}, std::set<int>{60, 64, 67}}) {
    ViewScene scene(notes, 1000, 100);
    scene.input.strip = true;
    scene.Draw(1000, 100);
    int staves = 0;
    for (const DrawRecord* r : scene.recorder.OfKind(DrawKind::Bitmap)) staves += r->text == "staff";
    EXPECT_EQ(staves, 1) << notes.size();
  }
}

TEST(StripView, HitTestsReadTheDrawnRectangles) {
  // Wide and narrow panels (the buttons scale down to 0.86), and a band taller than 100
  // DIP, whose panel is centred: the buttons move down with it.
  for (auto [width, height] : {std::pair{1920.0f, 100.0f}, {900.0f, 100.0f}, {1920.0f, 160.0f}}) {
    ViewScene scene({60, 64, 67}, static_cast<int>(width), static_cast<int>(height));
    scene.input.strip = true;
    scene.Draw(width, height);
    const std::array<ButtonRect, 4> buttons = StripToolButtons(scene.layout);
    std::vector<ButtonRect> drawn = DrawnBoxes(scene.recorder, palette::kLight.StripToolFill);
    ASSERT_EQ(drawn.size(), 6u) << width;  // and the key and device boxes
    drawn.resize(4);
    ExpectSameRects(drawn, buttons);
    ExpectHitsOnTheEdges(scene.layout, buttons);
    EXPECT_EQ(HitButton(scene.layout, 720, 40), ViewButton::None) << "the header's buttons are not in the strip";
    EXPECT_EQ(HitButton(scene.layout, buttons[0].x + 1, (height - 100) / 2 + 16), ViewButton::None) << height;
  }
}

TEST(StripView, LayoutValues) {
  const struct { float width, chordWidth, keyboardScale, chordScale, offsetX; } rows[] = {
      {1920, 500, 1, 500.0f / 560, 385},
      {1280, 400, 580.0f / 950, 400.0f / 560, 300},
      {2560, 760, 1, 1, 805},
  };
  for (const auto& r : rows) {
    const StripMetrics m = ComputeStripMetrics(r.width);
    EXPECT_FLOAT_EQ(m.chordWidth, r.chordWidth) << r.width;
    EXPECT_FLOAT_EQ(m.keyboardScale, r.keyboardScale) << r.width;
    EXPECT_NEAR(m.chordScale, r.chordScale, 1e-6) << r.width;
    EXPECT_FLOAT_EQ(m.offsetX, r.offsetX) << r.width;
  }
  FrameInput view;
  view.strip = true;
  view.notes = {60, 64, 67};
  Scene scene(1920, 100);
  const ViewLayout layout = RenderInput(view, scene.context, 1920, 100);
  EXPECT_FLOAT_EQ(layout.stripToolbarX, 85);
  EXPECT_FLOAT_EQ(layout.stripLeftWidth, 300);
  const auto clips = scene.recorder.OfKind(DrawKind::Clip);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_FLOAT_EQ(clips[0]->x, 385);
  EXPECT_FLOAT_EQ(clips[0]->w, 1335);
  // 2560: panel of 360 ending at the keyboard panel; not compact.
  FrameInput wide;
  wide.strip = true;
  wide.notes = {60, 64, 67};
  Scene wideScene(2560, 100);
  const ViewLayout wideLayout = RenderInput(wide, wideScene.context, 2560, 100);
  EXPECT_FLOAT_EQ(wideLayout.stripToolbarX, 805 - 360);
  EXPECT_FLOAT_EQ(wideLayout.stripLeftWidth, 360);
  const DrawRecord* symbol = wideScene.recorder.FindText("Cmaj");
  ASSERT_TRUE(symbol);
  EXPECT_FLOAT_EQ(symbol->size, 27);
  EXPECT_FLOAT_EQ(symbol->x, 805 + 950 + 16);
}

TEST(StripView, NoNotesAndCompactShrink) {
  FrameInput view;
  view.strip = true;
  Scene scene(1920, 100);
  RenderInput(view, scene.context, 1920, 100);
  EXPECT_TRUE(scene.recorder.FindText("\u2014"));
  EXPECT_TRUE(scene.recorder.OfKind(DrawKind::Glyph).empty());
  for (const DrawRecord* r : scene.recorder.OfKind(DrawKind::Rect))
    EXPECT_FALSE(SameColor(r->color, palette::kLight.AccentColor));

  // A long symbol in compact mode shrinks, but never below 12.5.
  FrameInput longer;
  longer.strip = true;
  longer.notes = {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71};
  Scene small(1280, 100);
  RenderInput(longer, small.context, 1280, 100);
  const std::string symbol = DisplaySymbol(*NameChord(longer.notes, ChordStyle::Standard), "");
  ASSERT_GT(symbol.size(), 12u);
  const DrawRecord* drawn = small.recorder.FindText(symbol);
  ASSERT_TRUE(drawn);
  EXPECT_FLOAT_EQ(drawn->size, 12.5f);
  FrameInput medium;
  medium.strip = true;
  medium.notes = {60, 63, 67, 71, 74};
  Scene mid(1920, 100);
  RenderInput(medium, mid.context, 1920, 100);
  const DrawRecord* cm = mid.recorder.FindText("Cm(maj7,9)");
  ASSERT_TRUE(cm);
  EXPECT_LE(cm->size, 21);
  EXPECT_GE(cm->size, 12.5f);
  const auto chips = mid.recorder.OfKind(DrawKind::RoundRect);
  bool compactChip = false;
  for (const DrawRecord* r : chips) compactChip = compactChip || (r->h == 27 && r->size == 7);
  EXPECT_TRUE(compactChip);
}

// Below 1280 DIP the strip drops pieces instead of overlapping them: the tool panel keeps its
// boxes, the symbol is whole, the keyboard shows at least two octaves around the notes, and
// the staff card, tones line, alternates line and chips go in that order.
TEST(StripView, NarrowWidthsNeverOverlap) {
  const struct { float width; std::set<int> notes; } rows[] = {
      {640, {60, 64, 67, 71}},        {640, {48, 60, 64, 67, 70, 74, 78}}, {800, {60, 64, 67, 71}},
      {800, {62, 65, 69, 72, 76}},    {1024, {60, 64, 67, 71}},           {1024, {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71}},
      {1279, {60, 64, 67, 71}},       {1279, {55, 59, 62, 65, 68}},        {1024, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(static_cast<int>(r.width)) + " with " + std::to_string(r.notes.size()) + " notes");
    FrameInput input;
    input.strip = true;
    input.notes = r.notes;
    Scene scene(static_cast<int>(r.width), 100);
    const ViewLayout view = RenderInput(input, scene.context, r.width, 100);
    const auto clips = scene.recorder.OfKind(DrawKind::Clip);
    ASSERT_EQ(clips.size(), 1u);
    const float keysLeft = clips[0]->x, keysRight = clips[0]->w;  // a clip records its corners

    // Everything drawn left of the keyboard is the tool panel's and ends before it.
    EXPECT_FLOAT_EQ(view.stripToolbarX + view.stripLeftWidth, view.stripToolbarX > 0 ? keysLeft : view.stripLeftWidth);
    size_t i = 0;
    for (; i < scene.recorder.records.size() && scene.recorder.records[i].kind != DrawKind::Clip; ++i) {
      const DrawRecord& d = scene.recorder.records[i];
      if (d.kind == DrawKind::Clear || d.kind == DrawKind::Line) continue;
      EXPECT_GE(d.x, 0) << static_cast<int>(d.kind) << " " << d.text;
      EXPECT_LE(d.x + d.w, keysLeft + 0.01f) << static_cast<int>(d.kind) << " " << d.text;
    }

    // Two octaves at least, around the sounding notes.
    float whiteWidth = 0;
    for (const DrawRecord* k : scene.recorder.OfKind(DrawKind::Rect)) whiteWidth = std::max(whiteWidth, k->w);
    EXPECT_GE(keysRight - keysLeft, 14 * whiteWidth - 0.01f);
    for (const DrawRecord* k : scene.recorder.OfKind(DrawKind::Rect))
      if (SameColor(k->color, palette::kLight.AccentColor) || SameColor(k->color, palette::kLight.PressedWhiteKey)) {
        EXPECT_GE(k->x + k->w, keysLeft);
        EXPECT_LE(k->x, keysRight);
      }

    // The chord panel: symbol box, staff card, text column, left to right, inside the window.
    const std::optional<ChordResult> result = NameChord(std::vector<int>(r.notes.begin(), r.notes.end()), ChordStyle::Standard);
    const std::string symbol = r.notes.empty() ? "\u2014" : DisplaySymbol(*result, "");
    const DrawRecord* drawn = scene.recorder.FindText(symbol);
    ASSERT_TRUE(drawn) << symbol;
    EXPECT_GE(drawn->x, keysRight);
    EXPECT_LE(MeasureTextWidth(scene.context, symbol, drawn->size, 400), drawn->w) << symbol;
    EXPECT_LE(drawn->x + drawn->w, r.width);
    float right = drawn->x + drawn->w;
    bool staff = false, tones = false, alternates = false, chips = false;
    for (const DrawRecord* card : scene.recorder.OfKind(DrawKind::RoundRect))
      if (SameColor(card->color, palette::kLight.StripCardFill)) {
        staff = true;
        EXPECT_GE(card->x, right);
        right = card->x + card->w;
      }
    float columnLeft = r.width, columnRight = 0;
    for (const DrawRecord* at = drawn; at != scene.recorder.records.data() + scene.recorder.records.size(); ++at) {
      const DrawRecord& d = *at;  // what the chord panel draws after the symbol
      if (d.x < right || d.kind == DrawKind::Glyph || d.kind == DrawKind::Bitmap || d.kind == DrawKind::Line) continue;
      if (d.kind == DrawKind::Text && d.y == 47) {
        tones = true;
        EXPECT_LE(MeasureTextWidth(scene.context, d.text, d.size, 400), d.w) << d.text;
      }
      if (d.kind == DrawKind::Text && d.y == 80) {
        alternates = true;
        EXPECT_LE(MeasureTextWidth(scene.context, d.text, d.size, 400), d.w) << d.text;
      }
      if (d.kind == DrawKind::RoundRect && d.h == 27) chips = true;
      columnLeft = std::min(columnLeft, d.x);
      columnRight = std::max(columnRight, d.x + d.w);
    }
    EXPECT_LE(columnRight, r.width);
    EXPECT_GE(columnLeft, right);
    // Least important first: a piece is drawn only when every more important one is.
    if (staff && !r.notes.empty()) EXPECT_TRUE(tones);
    if (tones && !DisplayAlternates(*result, "").empty()) EXPECT_TRUE(alternates);
    if (alternates || tones) EXPECT_TRUE(chips);
  }
}

// The numeral sits right of the symbol, smaller and muted, never over it; a symbol too long
// to leave room keeps it out. The strip adds it after the inversion.
TEST(MainView, RomanNumeralBesideTheSymbol) {
  const struct { float width; std::set<int> notes; const char* key; const char* symbol; const char* roman; } rows[] = {
      {920, {62, 66, 69, 72}, "C", "D7", "V7/V"},
      {920, {51, 58, 61, 66, 70}, "Gb", "Ebm7", "vi7"},
      {920, {60, 64, 67}, "", "Cmaj", nullptr},              // no key, no numeral
      {700, {60, 63, 67, 71, 74}, "C", "Cm(maj7,9)", nullptr},  // no room beside a long symbol
  };
  for (const auto& r : rows) {
    FrameInput view;
    view.notes = r.notes;
    view.key = FindKey(r.key);
    Scene scene(static_cast<int>(r.width), 520);
    RenderInput(view, scene.context, r.width, 520);
    const DrawRecord* symbol = scene.recorder.FindText(r.symbol);
    ASSERT_TRUE(symbol) << r.symbol;
    const std::optional<ChordResult> chord = AnalyzeChord(std::vector<int>(r.notes.begin(), r.notes.end()));
    const std::string roman = RomanNumeral(*chord, r.key);
    if (r.roman == nullptr) {
      EXPECT_TRUE(roman.empty() || scene.recorder.FindText(roman) == nullptr) << r.symbol;
      continue;
    }
    EXPECT_EQ(roman, r.roman);
    const DrawRecord* numeral = scene.recorder.FindText(r.roman);
    ASSERT_TRUE(numeral) << r.roman;
    EXPECT_GE(numeral->x, symbol->x + MeasureTextWidth(scene.context, r.symbol, symbol->size, 400)) << r.roman;
    EXPECT_LE(numeral->x + numeral->w, r.width - 56);
    EXPECT_LT(numeral->size, symbol->size);
    EXPECT_TRUE(SameColor(numeral->color, palette::kLight.MutedColor));
    EXPECT_GE(numeral->y, symbol->y);
    EXPECT_LE(numeral->y + numeral->h, symbol->y + symbol->h);  // above the name line
  }
  FrameInput strip;
  strip.strip = true;
  strip.notes = {62, 66, 69, 72};
  strip.key = FindKey("C");
  Scene band(1920, 100);
  RenderInput(strip, band.context, 1920, 100);
  EXPECT_TRUE(band.recorder.FindText("Dominant 7th  Root position  V7/V"));
}

TEST(MainView, MiddleCNumbersTheKeyboardLabels) {
  for (int middleC : {3, 4}) {
    FrameInput view;
    view.middleC = middleC;
    Scene scene;
    RenderInput(view, scene.context, 920, 520);
    EXPECT_EQ(scene.recorder.FindText("C0") != nullptr, middleC == 3);
    EXPECT_EQ(scene.recorder.FindText("C8") != nullptr, middleC == 4);
    const DrawRecord* middle = scene.recorder.FindText(middleC == 3 ? "C3" : "C4");
    ASSERT_TRUE(middle);
    EXPECT_NEAR(middle->x, 920.0f / 52 * 23, 0.01);  // the 24th white key from A0 is middle C
  }
}

// A transposing instrument's names: a concert E-flat major seventh in E-flat reads
// Fmaj7 in F major for a B-flat instrument; the keyboard lights what sounds, the chips and
// the staff show what is written, and the card carries the instrument's mark.
TEST(MainView, TransposingInstrumentsShowTheWrittenNotes) {
  FrameInput view;
  view.notes = {51, 55, 58, 62};
  view.key = FindKey("Eb");
  view.transposition = Transposition::Bb;
  const ViewFrame frame = BuildFrame(view);
  EXPECT_EQ(frame.symbol, "Fmaj7");
  EXPECT_EQ(frame.key->id, "F");
  EXPECT_EQ(frame.keyButtonText, "F major");
  EXPECT_EQ(frame.notes, (std::set<int>{51, 55, 58, 62}));
  EXPECT_EQ(frame.highlightPc, 3);  // E-flat among the keys that sound
  ASSERT_EQ(frame.spelled.size(), 4u);
  EXPECT_EQ(frame.spelled[0].note, 53);
  EXPECT_EQ(frame.spelled[0].name, "F");
  EXPECT_EQ(frame.numeral, "Imaj7");
  Scene scene;
  RenderInput(view, scene.context, 920, 520);
  EXPECT_TRUE(scene.recorder.FindText("B\u266d"));
  const auto chips = scene.recorder.OfKind(DrawKind::RoundRect);
  EXPECT_TRUE(std::any_of(chips.begin(), chips.end(), [](const DrawRecord* r) {
    return r->x == 92 && SameColor(r->color, palette::kLight.AccentColor);  // the first chip, F, is the root
  }));
  // Concert pitch draws no mark.
  view.transposition = Transposition::Concert;
  Scene concert;
  RenderInput(view, concert.context, 920, 520);
  EXPECT_FALSE(concert.recorder.FindText("B\u266d"));
  EXPECT_EQ(BuildFrame(view).symbol, "Ebmaj7");
}

// The recent chords: a muted line below the alternates, cut with an ellipsis to fit.
TEST(MainView, RecentChordsLine) {
  FrameInput view;
  view.notes = {60, 63, 67, 70, 74};  // Cm9, with an alternates line
  view.recentChords = {"Cmaj7", "Am7", "Dm7", "G7"};
  Scene scene;
  RenderInput(view, scene.context, 920, 520);
  const DrawRecord* line = scene.recorder.FindText("Recent:  Cmaj7  Am7  Dm7  G7");
  ASSERT_TRUE(line);
  EXPECT_TRUE(SameColor(line->color, palette::kLight.MutedColor));
  EXPECT_GE(line->y, 266 + 46);  // below the alternates line's box
  EXPECT_LE(line->y + line->h, 358);  // inside the card's height, above the keyboard
  EXPECT_LE(line->x + line->w, 920 - 56);

  view.recentChords = {"C7sus2(#11)", "Cm(maj7,9)", "F#m7b5", "Bb13(#11)", "Ebmaj7(#5)", "Abmaj9", "Dbmaj7", "G7(b9)"};
  Scene narrow(700, 520);
  RenderInput(view, narrow.context, 700, 520);
  const DrawRecord* cut = nullptr;
  for (const DrawRecord* r : narrow.recorder.OfKind(DrawKind::Text))
    if (r->text.rfind("Recent:", 0) == 0) cut = r;
  ASSERT_TRUE(cut);
  EXPECT_NE(cut->text.find("\u2026"), std::string::npos) << cut->text;
  EXPECT_LE(MeasureTextWidth(narrow.context, cut->text, cut->size, 400), cut->w);
  view.recentChords.clear();
  Scene none;
  RenderInput(view, none.context, 920, 520);
  for (const DrawRecord* r : none.recorder.OfKind(DrawKind::Text)) EXPECT_NE(r->text.rfind("Recent:", 0), 0u);
}

// Paint after paint on one target (where a backend may keep the header's pixels and the
// drawn texts and glyphs), each frame's pixels are a fresh target's for the same frame.
TEST(MainView, RepeatedPaintsMatchAFreshPaint) {
  auto pixels = [](DrawContext& context) {
    std::vector<std::uint8_t> copy;
    platform::WithTargetPixels(
        context.target,
        [](int width, int height, unsigned stride, const void* data, void* user) {
          auto& out = *static_cast<std::vector<std::uint8_t>*>(user);
          const auto* bytes = static_cast<const std::uint8_t*>(data);
          for (int y = 0; y < height; ++y)
            out.insert(out.end(), bytes + static_cast<size_t>(y) * stride, bytes + static_cast<size_t>(y) * stride + static_cast<size_t>(width) * 4);
        },
        &copy);
    return copy;
  };
  DrawContext kept;
  ASSERT_TRUE(InitOffscreen(kept, 920, 520, 96));
  ViewResources keptResources;
  FrameInput input;
  input.key = FindKey("Eb");
  // Each frame changes something of the last: the notes, the pin, the device, the
  // language, the recent chords, the strip.
  const struct {
    std::set<int> notes;
    bool pinned;
    const char* device;
    Language language;
    bool strip;
  } frames[] = {{{63, 67, 70}, false, "All Devices", Language::English, false},
                {{65, 68, 72}, false, "All Devices", Language::English, false},
                {{65, 68, 72}, true, "All Devices", Language::English, false},
                {{}, true, "Piano", Language::English, false},
                {{58, 62, 65, 68}, false, "Piano", Language::English, false},
                {{58, 62, 65, 68}, false, "Piano", Language::Chinese, false},
                {{60, 64, 67}, false, "Piano", Language::Chinese, true},
                {{60, 64, 67}, false, "Piano", Language::English, false}};
  for (const auto& f : frames) {
    input.notes = f.notes;
    input.pinned = f.pinned;
    input.deviceName = f.device;
    input.language = f.language;
    input.strip = f.strip;
    if (f.strip) input.recentChords = {"Gmaj", "B\u266d7"};
    ASSERT_TRUE(BeginFrame(kept));
    Render(BuildFrame(input), keptResources, kept, 920, 520);
    ASSERT_TRUE(EndFrame(kept));
    DrawContext fresh;
    ASSERT_TRUE(InitOffscreen(fresh, 920, 520, 96));
    ViewResources freshResources;
    ASSERT_TRUE(BeginFrame(fresh));
    Render(BuildFrame(input), freshResources, fresh, 920, 520);
    ASSERT_TRUE(EndFrame(fresh));
    const std::vector<std::uint8_t> a = pixels(kept), b = pixels(fresh);
    ASSERT_EQ(a.size(), b.size());
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
    EXPECT_EQ(differing, 0u) << "pinned " << f.pinned << ", " << f.device << ", " << f.notes.size() << " notes, strip "
                             << f.strip;
  }
}

TEST(MainView, ResourcesLoadPerGeneration) {
  ViewResources view;
  DrawContext context;
  EnsureResources(view, context);  // no target yet: nothing loads
  EXPECT_TRUE(view.built);
  EXPECT_FALSE(view.staffImage);
  ASSERT_TRUE(InitOffscreen(context, 100, 100, 96));
  EnsureResources(view, context);
  EXPECT_TRUE(view.staffImage);
  EXPECT_TRUE(view.logoImage);
  EXPECT_EQ(view.staffImageGeneration, context.generation);
  const platform::Bitmap* before = view.staffImage.get();
  EnsureResources(view, context);
  EXPECT_EQ(view.staffImage.get(), before);
  ASSERT_TRUE(InitOffscreen(context, 100, 100, 96));  // a new target: both reload
  EnsureResources(view, context);
  EXPECT_EQ(view.staffImageGeneration, 2u);
  EXPECT_EQ(view.logoImageGeneration, 2u);
}

}  // namespace
}  // namespace veltrano
