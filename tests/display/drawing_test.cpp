// Drawing context, glyphs and icons, resources and the text catalog, against the
// recorder and the pixels of an off-screen image.
#include <gtest/gtest.h>

#include <cmath>

#include "display/draw_context.h"
#include "display/glyphs.h"
#include "display/ui_text.h"
#include "engine/chord_dictionary.h"

namespace veltrano {
namespace {

std::uint32_t Alpha(std::uint32_t pixel) { return pixel >> 24; }

TEST(DrawContext, OffscreenPrimitivesDrawAndRecord) {
  DrawContext context;
  DrawRecorder recorder;
  context.recorder = &recorder;
  ASSERT_TRUE(InitOffscreen(context, 100, 50, 96));
  EXPECT_EQ(context.generation, 1u);
  EXPECT_FLOAT_EQ(Scale(context), 1.0f);
  ASSERT_TRUE(BeginFrame(context));
  Clear(context, {1, 1, 1, 1});
  FillRect(context, 10, 10, 20, 20, {1, 0, 0, 1});
  DrawTextAt(context, "", 0, 0, 50, 20, 12, {0, 0, 0, 1}, 0, 400);  // empty: nothing
  DrawTextAt(context, "Veltrano", 40, 10, -5, 20, 12, {0, 0, 0, 1}, 0, 400);  // no box: nothing
  DrawTextAt(context, "Ab", 40, 10, 50, 20, 12, {0, 0, 0, 1}, 3, 600);  // 3 behaves as leading
  EXPECT_TRUE(EndFrame(context));
  EXPECT_EQ(platform::TargetPixel(context.target, 20, 20), 0xFFFF0000u);
  EXPECT_EQ(platform::TargetPixel(context.target, 5, 5), 0xFFFFFFFFu);
  ASSERT_EQ(recorder.OfKind(DrawKind::Text).size(), 1u);
  EXPECT_EQ(recorder.OfKind(DrawKind::Text)[0]->alignment, 0);
  EXPECT_EQ(recorder.OfKind(DrawKind::Text)[0]->weight, 600);
  EXPECT_EQ(recorder.records[1].kind, DrawKind::Rect);
  EXPECT_FLOAT_EQ(recorder.records[1].w, 20);
}

// What is thinner than a pixel still shows, wherever it falls within a pixel: a 0.4-wide
// stem of a filled path (a sharp's, a flat's), a 0.5-wide line and a thin path stroke.
// Rasterizers without antialiasing lose such a shape where it misses every pixel centre.
TEST(DrawContext, ThinStemsAndStrokesShowAtEveryOffset) {
  DrawContext context;
  ASSERT_TRUE(InitOffscreen(context, 120, 40, 96));
  platform::PathData stem;
  stem.ops = {platform::PathOp::Move, platform::PathOp::Line, platform::PathOp::Line, platform::PathOp::Line,
              platform::PathOp::Close};
  stem.values = {0, 0, 0.4f, 0, 0.4f, 10, 0, 10};
  platform::PathData tick;
  tick.ops = {platform::PathOp::Move, platform::PathOp::Line};
  tick.values = {0, 0, 0, 10};
  ASSERT_TRUE(BeginFrame(context));
  Clear(context, {1, 1, 1, 1});
  for (int i = 0; i < 10; ++i) {
    const float x = 5 + static_cast<float>(i) * 11 + static_cast<float>(i) / 10;  // 0.0 to 0.9 past a pixel edge
    FillPathData(context, stem, {1, 0, 0, 1, x, 2}, {0, 0, 0, 1}, "stem", x, 2, 1, 10);
    DrawLine(context, x, 14, x, 24, {0, 0, 0, 1}, 0.5f);
    StrokePathData(context, tick, {1, 0, 0, 1, x, 27}, {0, 0, 0, 1}, 0.4f, "tick", x, 27, 1, 10);
  }
  ASSERT_TRUE(EndFrame(context));
  for (int i = 0; i < 10; ++i) {
    const int x = 5 + i * 11;
    for (int y : {7, 19, 32}) {
      std::uint32_t darkest = 0xFF;
      for (int dx = -1; dx <= 2; ++dx) darkest = std::min(darkest, platform::TargetPixel(context.target, x + dx, y) & 0xFFu);
      EXPECT_LT(darkest, 0xD0u) << "offset " << i << "/10 at row " << y;
    }
  }
}

// Overlapping fills of one colour one after another, and one of another colour over them:
// each paints as it would alone, in order.
TEST(DrawContext, RunsOfOneColourPaintInOrder) {
  DrawContext context;
  ASSERT_TRUE(InitOffscreen(context, 80, 30, 96));
  ASSERT_TRUE(BeginFrame(context));
  Clear(context, {1, 1, 1, 1});
  FillRect(context, 0, 0, 30, 30, {0, 0, 1, 1});
  FillRect(context, 20, 0, 30, 30, {0, 0, 1, 1});          // overlaps the first
  StrokeRoundedRect(context, 5, 5, 20, 20, 4, {0, 0, 1, 1}, 2);  // a ring within them
  FillRect(context, 25, 10, 10, 10, {1, 0, 0, 1});         // red over the overlap
  FillEllipse(context, 55, 5, 10, 10, {0, 0, 1, 0.5f});    // half blue, twice where they overlap
  FillRect(context, 59, 0, 4, 30, {0, 0, 1, 0.5f});
  ASSERT_TRUE(EndFrame(context));
  auto red = [&](int x, int y) { return static_cast<int>((platform::TargetPixel(context.target, x, y) >> 16) & 0xFF); };
  EXPECT_NEAR(red(56, 10), 127, 3);
  EXPECT_NEAR(red(60, 10), 64, 3);
  EXPECT_NEAR(red(60, 25), 127, 3);
  EXPECT_EQ(platform::TargetPixel(context.target, 25, 5), 0xFF0000FFu);
  EXPECT_EQ(platform::TargetPixel(context.target, 15, 15), 0xFF0000FFu);  // inside the ring: still filled
  EXPECT_EQ(platform::TargetPixel(context.target, 30, 15), 0xFFFF0000u);
  EXPECT_EQ(platform::TargetPixel(context.target, 75, 15), 0xFFFFFFFFu);
}

TEST(DrawContext, TextAlignmentAndMeasure) {
  DrawContext context;
  ASSERT_TRUE(InitOffscreen(context, 300, 40, 96));
  EXPECT_EQ(MeasureTextWidth(context, "", 12, 400), 0);
  const float width = MeasureTextWidth(context, "Veltrano", 28, 600);
  EXPECT_GT(width, 80);
  EXPECT_LT(width, 160);
  EXPECT_FLOAT_EQ(MeasureTextWidth(context, "Veltrano   ", 28, 600), width);  // trailing blanks excluded
  EXPECT_GT(MeasureTextWidth(context, "\u8c03\u6027: \u81ea\u52a8", 13, 600), 30);
  // Centred and trailing text: ink sits in the middle and at the right of the box.
  for (int alignment : {1, 2}) {
    BeginFrame(context);
    Clear(context, {1, 1, 1, 1});
    DrawTextAt(context, "I", 0, 0, 300, 40, 20, {0, 0, 0, 1}, alignment, 400);
    EndFrame(context);
    int minX = 300, maxX = -1;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 300; ++x)
        if ((platform::TargetPixel(context.target, x, y) & 0xFF) < 128) minX = std::min(minX, x), maxX = std::max(maxX, x);
    ASSERT_GE(maxX, 0);
    if (alignment == 1) EXPECT_NEAR((minX + maxX) / 2.0, 150, 4);
    else EXPECT_GT(minX, 280);
  }
}

TEST(DrawContext, DpiScalesDipToPixels) {
  DrawContext context;
  ASSERT_TRUE(InitOffscreen(context, 150, 150, 144));
  BeginFrame(context);
  FillRect(context, 0, 0, 10, 10, {0, 0, 1, 1});
  EndFrame(context);
  EXPECT_EQ(Alpha(platform::TargetPixel(context.target, 14, 14)), 255u);
  EXPECT_EQ(Alpha(platform::TargetPixel(context.target, 16, 16)), 0u);
}

TEST(DrawContext, ImpossibleImagesFailCleanly) {
  for (auto [w, h] : {std::pair{0, 10}, {-1, 10}, {10, 0}, {40000, 10}, {1000000000, 100}}) {
    DrawContext context;
    DrawRecorder recorder;
    context.recorder = &recorder;
    EXPECT_FALSE(InitOffscreen(context, w, h, 96)) << w << "x" << h;
    EXPECT_FALSE(BeginFrame(context));
    FillRect(context, 0, 0, 1, 1, {0, 0, 0, 1});  // a missing target draws nothing
    DrawTextAt(context, "x", 0, 0, 10, 10, 10, {0, 0, 0, 1}, 0, 400);
    EXPECT_EQ(recorder.OfKind(DrawKind::Text).size(), 0u);
    EXPECT_FALSE(LoadPngResource(context, kResourceStaff));
  }
}

TEST(Resources, EachLoadsAndAMissingIdDoesNot) {
  DrawContext context;
  ASSERT_TRUE(InitOffscreen(context, 10, 10, 96));
  const struct { int id, w, h; } rows[] = {{kResourceIcon, 256, 256}, {kResourceStaff, 248, 200}, {kResourceLogo, 1024, 1024}};
  for (const auto& r : rows) {
    BitmapHandle bitmap = LoadPngResource(context, r.id);
    ASSERT_TRUE(bitmap) << r.id;
    EXPECT_EQ(platform::BitmapWidth(bitmap.get()), r.w);
    EXPECT_EQ(platform::BitmapHeight(bitmap.get()), r.h);
  }
  EXPECT_FALSE(LoadPngResource(context, 104));
  EXPECT_FALSE(LoadPngResource(context, 0));
}

// The staff picture's lines: opaque black rows centred on the positions the staff
// drawing computes with, transparent elsewhere (outside the clefs).
TEST(Resources, StaffLinesSitOnTheirRows) {
  DrawContext context;
  ASSERT_TRUE(InitOffscreen(context, 10, 10, 96));
  BitmapHandle staff = LoadPngResource(context, kResourceStaff);
  ASSERT_TRUE(staff);
  const double lines[] = {25.5, 37, 48.5, 60, 71.5, 143.5, 155, 166.5, 178, 189.5};
  for (int x : {60, 150, 247}) {
    double weighted = 0, total = 0;
    int line = 0;
    std::vector<double> centres;
    for (int y = 0; y < 200; ++y) {
      const double a = Alpha(platform::BitmapPixel(staff.get(), x, y)) / 255.0;
      if (a > 0) {
        weighted += a * (y + 0.5);
        total += a;
      } else if (total > 0) {
        centres.push_back(weighted / total);
        weighted = total = 0;
        ++line;
      }
    }
    ASSERT_EQ(centres.size(), 10u) << "column " << x;
    for (size_t i = 0; i < 10; ++i) EXPECT_NEAR(centres[i], lines[i], 0.05) << "column " << x << " line " << i;
    EXPECT_EQ(platform::BitmapPixel(staff.get(), x, 100), 0u);  // transparent between the staves
  }
  // The clefs stay in their boxes: no ink left of x 8 except the lines, none in the gap.
  for (int y = 0; y < 200; ++y)
    for (int x = 40; x < 248; ++x) {
      const bool onLine = [&] {
        for (double l : lines)
          if (std::fabs(y + 0.5 - l) < 1.2) return true;
        return false;
      }();
      if (!onLine) ASSERT_EQ(Alpha(platform::BitmapPixel(staff.get(), x, y)), 0u) << x << "," << y;
    }
}

TEST(Glyphs, FillMapsTheDesignBox) {
  const MusicGlyphSet glyphs = BuildGlyphs();
  DrawContext context;
  DrawRecorder recorder;
  context.recorder = &recorder;
  ASSERT_TRUE(InitOffscreen(context, 200, 200, 96));
  BeginFrame(context);
  Clear(context, {1, 1, 1, 1});
  FillGlyph(context, glyphs.sharp, 10, 10, 180, 180, {0, 0, 0, 1});
  EndFrame(context);
  const auto drawn = recorder.OfKind(DrawKind::Glyph);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]->text, "sharp");
  // Stretched to the box: the glyph's x 0..72 covers 10..190 (the stems at 22..30
  // land at 65..85), y 0..160 covers 10..190.
  EXPECT_LT(platform::TargetPixel(context.target, 75, 100) & 0xFF, 60u);
  EXPECT_EQ(platform::TargetPixel(context.target, 100, 100) & 0xFF, 0xFFu);  // the hole
  EXPECT_LT(platform::TargetPixel(context.target, 12, 75) & 0xFF, 60u);      // bar at the far left
  EXPECT_EQ(platform::TargetPixel(context.target, 5, 75), 0xFFFFFFFFu);
  // Degenerate design boxes draw nothing.
  MusicGlyph broken = glyphs.flat;
  broken.height = 0;
  FillGlyph(context, broken, 0, 0, 10, 10, {0, 0, 0, 1});
  EXPECT_EQ(recorder.OfKind(DrawKind::Glyph).size(), 1u);
  EXPECT_EQ(glyphs.notehead.width, 112);
  EXPECT_FALSE(glyphs.notehead.geometry.winding);
  EXPECT_TRUE(glyphs.doubleSharp.geometry.winding);
}

TEST(Icons, StrokeScalesFromTwentyFour) {
  const IconSet icons = BuildIcons();
  EXPECT_EQ(icons.keyboard.geometries.size(), 9u);
  EXPECT_EQ(icons.refresh.geometries.size(), 4u);
  EXPECT_EQ(icons.pin.geometries.size(), 2u);
  DrawContext context;
  DrawRecorder recorder;
  context.recorder = &recorder;
  ASSERT_TRUE(InitOffscreen(context, 48, 48, 96));
  BeginFrame(context);
  StrokeIcon(context, icons.keyboard, 0, 0, 48, 48, {0, 0, 0, 1});
  EndFrame(context);
  EXPECT_EQ(recorder.OfKind(DrawKind::Icon).size(), 9u);
  // "M14 8h.01" is a dot as wide as the stroke (2 units = 4 pixels at this size).
  EXPECT_GT(Alpha(platform::TargetPixel(context.target, 28, 16)), 200u);
  EXPECT_GT(Alpha(platform::TargetPixel(context.target, 27, 15)), 200u);
  EXPECT_EQ(Alpha(platform::TargetPixel(context.target, 28, 19)), 0u);
  // The pin outline closes its figure with a lower-case z.
  EXPECT_EQ(icons.pin.geometries[1].ops.back(), platform::PathOp::Close);
}

TEST(UiText, LanguageIds) {
  EXPECT_EQ(LanguageFromId("en"), Language::English);
  EXPECT_EQ(LanguageFromId("zh"), Language::Chinese);
  for (const char* other : {"fr", "zh-CN", "", "EN"}) EXPECT_FALSE(LanguageFromId(other)) << other;
  for (Language language : {Language::English, Language::Chinese}) EXPECT_EQ(LanguageFromId(LanguageId(language)), language);
}

TEST(UiText, CatalogRows) {
  // One row per text, in the order of the keys, each with a Chinese text of its own.
  ASSERT_EQ(TextCatalog().size(), static_cast<size_t>(Text::Count));
  for (size_t i = 0; i < TextCatalog().size(); ++i) {
    const TextRow& row = TextCatalog()[i];
    EXPECT_EQ(static_cast<size_t>(row.id), i);
    EXPECT_STRNE(row.chinese, "") << row.english;
    EXPECT_STRNE(row.chinese, row.english);
    EXPECT_EQ(UiText(Language::English, row.id), row.english);
    EXPECT_EQ(UiText(Language::Chinese, row.id), row.chinese);
    // A text with a value in it has exactly one place for it, in both languages.
    const bool english = std::string_view(row.english).find("{}") != std::string_view::npos;
    EXPECT_EQ(english, std::string_view(row.chinese).find("{}") != std::string_view::npos) << row.english;
  }
  EXPECT_EQ(UiText(Language::Chinese, Text::KeyAuto), "\u8c03\u6027: \u81ea\u52a8");
  // The engine's words: only those with a row are translated.
  EXPECT_EQ(ShownWord(Language::Chinese, ChordWord::Major, "Major"), "\u5927\u8c03");
  EXPECT_EQ(ShownWord(Language::English, ChordWord::Major, "Major"), "Major");
  EXPECT_EQ(ShownWord(Language::Chinese, ChordWord::None, "Minor 7th"), "\u5c0f\u4e03\u548c\u5f26");
  EXPECT_EQ(ShownWord(Language::Chinese, ChordWord::None, "Something new"), "Something new");  // unknown: as written
  // Every quality of the dictionary has its Chinese name.
  for (const ChordQuality& quality : ChordDictionary()) {
    const std::string chinese = ShownWord(Language::Chinese, quality.word, quality.name);
    EXPECT_TRUE(std::none_of(chinese.begin(), chinese.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }))
        << quality.name << ": " << chinese;
  }
  // Every word's English row is the engine's own text, so English stays as it was.
  for (const ChordQuality& quality : ChordDictionary())
    if (quality.word != ChordWord::None) EXPECT_EQ(ShownWord(Language::English, quality.word, ""), quality.name) << quality.suffix;
  const ChordResult single = *AnalyzeChord(std::set<int>{60});
  EXPECT_EQ(ShownWord(Language::English, single.nameWord, ""), single.name);
  EXPECT_EQ(ShownWord(Language::English, single.inversionWord, ""), single.inversion);
  EXPECT_EQ(ShownWord(Language::English, AnalyzeChord(std::set<int>{60, 61, 62, 66})->nameWord, ""), "Unclassified pitch set");
  for (int bass : {0, 4, 7, 11})
    EXPECT_EQ(ShownWord(Language::English, AnalyzeChord(std::set<int>{48 + bass, 60, 64, 67, 71})->inversionWord, "?"),
              InversionText({0, 4, 7, 11}, bass)) << bass;
  EXPECT_EQ(ShownWord(Language::English, InversionWord(-1), ""), "Alternate bass");
  // A constructed name on a plain triad is the triad's word too.
  EXPECT_EQ(AnalyzeChord(std::set<int>{60, 64, 66, 67})->nameWord, ChordWord::Major);
  EXPECT_EQ(FillText("New version available: {}.", "2.0"), "New version available: 2.0.");
  EXPECT_EQ(FillText("no value", "2.0"), "no value");
  EXPECT_EQ(KeyButtonLabel(nullptr, Language::Chinese), "\u8c03\u6027: \u81ea\u52a8");
  EXPECT_EQ(KeyButtonLabel(nullptr, Language::English), "Key: Auto");
  EXPECT_EQ(KeyButtonLabel(FindKey("Eb"), Language::English), "E\u266D major");
  EXPECT_EQ(KeyButtonLabel(FindKey("H"), Language::English), "Key: Auto");  // an unknown id is no key
  // Key labels: the words come from the catalog.
  EXPECT_EQ(KeyLabelText(FindKey("Ab"), Language::English), "A\u266D major");
  EXPECT_EQ(KeyLabelText(FindKey("C#m"), Language::Chinese), "C\u266F \u5C0F\u8C03");
  EXPECT_EQ(KeyLabelText(FindKey("Bbm"), Language::English), "B\u266D minor");
  EXPECT_EQ(KeyLabelText(FindKey("C"), Language::Chinese), "C \u5927\u8C03");
  EXPECT_EQ(KeyLabelText(nullptr, Language::English), "");
}

}  // namespace
}  // namespace veltrano
