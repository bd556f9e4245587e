// --glyph and --typing through the real binary.
#include <gtest/gtest.h>

#include "tests/support/png.h"
#include "tests/support/process.h"

namespace veltrano {
namespace {

using test::Png;
using test::ProcessResult;
using test::RunProcess;

const std::string kBinary = VELTRANO_BINARY;

// The accent red of lit caps, allowing for rounding of the colour to 8 bits.
bool IsAccent(std::uint32_t pixel) {
  const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return (pixel >> 24) == 0xFF && std::abs(r - 204) <= 2 && std::abs(g - 51) <= 2 && std::abs(b - 36) <= 2;
}

// Takes the list by value, so putting the binary in front leaves the caller's arguments unchanged.
ProcessResult Veltrano(std::vector<std::string> args) {
  args.insert(args.begin(), kBinary);
  return RunProcess(args);
}

TEST(GlyphMode, NamedGlyphsInkInsideTheirBox) {
  test::TempDir dir;
  for (const char* name : {"notehead", "sharp", "flat", "natural"}) {
    const std::string out = dir.File(std::string(name) + ".png");
    const ProcessResult run = Veltrano({"--glyph", name, out});
    EXPECT_EQ(run.exitCode, 0) << name;
    Png png(out);
    ASSERT_TRUE(png) << name;
    EXPECT_EQ(png.Width(), 200);
    EXPECT_EQ(png.Height(), 200);
    // Two opposite corners must be opaque white, the same background that InkBox measures against
    // below.
    EXPECT_EQ(png.At(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(png.At(199, 199), 0xFFFFFFFFu);
    int x0, y0, x1, y1;
    // The bounds start uninitialised, so a picture without ink has to stop the test before they
    // are read.
    ASSERT_TRUE(png.InkBox(0xFFFFFFFFu, x0, y0, x1, y1)) << name;
    EXPECT_GE(x0, 10) << name;
    EXPECT_GE(y0, 10) << name;
    EXPECT_LT(x1, 190) << name;
    EXPECT_LT(y1, 190) << name;
    // Together with the limits of 10 and 190 above, this allows spans of 121 to 179 pixels.
    EXPECT_GT(x1 - x0, 120) << name;  // stretched across the box
    EXPECT_GT(y1 - y0, 120) << name;
  }
}

TEST(GlyphMode, UnknownNameIsAWhitePicture) {
  test::TempDir dir;
  // "Sharp" differs from a known name only in its capital, so it shows that names are matched by
  // case.
  for (const char* name : {"clef", "double-sharp", "Sharp"}) {
    const std::string out = dir.File("x.png");
    EXPECT_EQ(Veltrano({"--glyph", name, out}).exitCode, 0);
    Png png(out);
    ASSERT_TRUE(png);
    int x0, y0, x1, y1;
    EXPECT_FALSE(png.InkBox(0xFFFFFFFFu, x0, y0, x1, y1)) << name;
  }
}

TEST(TypingMode, PictureSizeLitKeysAndChinese) {
  test::TempDir dir;
  const std::string en = dir.File("en.png"), zh = dir.File("zh.png");
  EXPECT_EQ(Veltrano({"--typing", en, "--base", "48"}).exitCode, 0);
  // The base is the same as in the English run, which leaves --zh as the only difference between
  // the pictures.
  EXPECT_EQ(Veltrano({"--typing", zh, "--zh", "--base", "48"}).exitCode, 0);
  Png a(en), b(zh);
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(a.Width(), 608);
  EXPECT_EQ(a.Height(), 198);
  // Captions differ, key caps do not: with base 48 the default notes 60 64 67 71 light K.
  int captionDiff = 0, capDiff = 0;
  // The caption strip is 14 rows of 342 pixels, 4788 in all; more than 50 of them must change with
  // the language.
  for (int y = 28; y < 42; ++y)
    for (int x = 24; x < 366; ++x) captionDiff += a.At(x, y) != b.At(x, y);
  for (int y = 60; y < 150; ++y)
    for (int x = 146; x < 560; ++x) capDiff += a.At(x, y) != b.At(x, y);
  EXPECT_GT(captionDiff, 50);
  EXPECT_EQ(capDiff, 0);
  // Caps are 38 pixels apart from x = 146, and K is the eighth (index 7), so the sample is at x =
  // 146 + 266 + 17 = 429.
  EXPECT_TRUE(IsAccent(a.At(146 + 38 * 7 + 17, 140)));  // K at base 48 plays 60
  EXPECT_EQ(a.At(146 + 17, 140), 0xFFFFFFFFu);  // A plays 48: not sounding
}

TEST(TypingMode, NotesModifierAndScanRules) {
  test::TempDir dir;
  const std::string out = dir.File("k.png");
  // Modifiers before the path are ignored; a value past the end is skipped.
  EXPECT_EQ(Veltrano({"--zh", "--typing", out, "--notes", "60", "--base"}).exitCode, 0);
  Png png(out);
  ASSERT_TRUE(png);
  EXPECT_TRUE(IsAccent(png.At(146 + 17, 140)));           // A lit by 60
  // At base 60, D plays 64, which is in the default notes. White here shows that --notes replaces
  // that set and does not add to it.
  EXPECT_EQ(png.At(146 + 38 * 2 + 17, 140), 0xFFFFFFFFu);  // D: 64 not given
  // Any base is drawn; far-off bases light nothing and do not crash.
  for (const char* base : {"1000000000000", "-1000000000000", "abc", "2147483647"})
    EXPECT_EQ(Veltrano({"--typing", out, "--base", base}).exitCode, 0) << base;
}

TEST(ImageModes, UnwritableOutputsFailWithoutPartialFiles) {
  test::TempDir dir;
  ASSERT_TRUE(test::MakeDirectory(dir.File("ro")));
  ASSERT_TRUE(test::MakeReadOnly(dir.File("ro")));
  // Three ways to fail: the parent directory does not exist, the directory refuses new files, and
  // the path is itself a directory.
  const std::vector<std::string> outputs = {dir.File("missing/k.png"), dir.File("ro/k.png"), dir.path};
  for (const std::string& out : outputs) {
    for (std::vector<std::string> args : {std::vector<std::string>{"--typing", out},
                                          std::vector<std::string>{"--glyph", "flat", out}}) {
      // Root ignores directory permissions, so the read-only case needs a run without privileges;
      // the prefix has to come before the binary.
      std::vector<std::string> full = test::UnprivilegedPrefix();
      full.push_back(kBinary);
      full.insert(full.end(), args.begin(), args.end());
      const ProcessResult run = RunProcess(full);
      EXPECT_EQ(run.exitCode, 1) << out;
      EXPECT_NE(run.err.find(out), std::string::npos) << run.err;
      // Exactly one newline: the error is a single line, and it names the path.
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
  }
  EXPECT_FALSE(test::FileExists(dir.File("ro/k.png")));
  // -A also lists dot files, so a temporary file left under another name would show up here too.
  const ProcessResult list = RunProcess({"ls", "-A", dir.File("ro")});
  EXPECT_EQ(list.out, "");
}

}  // namespace
}  // namespace veltrano

namespace veltrano {
namespace {

// --middle-c C4 renumbers the octave labels only; C3 (and anything unknown) is the default.
TEST(MiddleCModifier, RenumbersOnlyTheLabels) {
  test::TempDir dir;
  for (const char* modeName : {"--typing", "--screenshot"}) {
    const std::vector<std::string> mode = {modeName};
    auto picture = [&](const std::string& name, std::vector<std::string> extra) {
      const std::string out = dir.File(name + ".png");
      std::vector<std::string> args = mode;
      // The path directly follows the mode flag and the extras come after it, since modifiers
      // placed before the mode are ignored.
      args.push_back(out);
      args.insert(args.end(), extra.begin(), extra.end());
      EXPECT_EQ(Veltrano(args).exitCode, 0) << mode[0] << " " << name;
      // Whole files are compared byte for byte, so equal settings must give identical PNG files,
      // not just similar pictures.
      return test::ReadFile(out);
    };
    const std::string plain = picture("plain", {});
    EXPECT_EQ(picture("c3", {"--middle-c", "C3"}), plain) << mode[0];
    EXPECT_EQ(picture("odd", {"--middle-c", "C5"}), plain) << mode[0];
    EXPECT_NE(picture("c4", {"--middle-c", "C4"}), plain) << mode[0];
  }
}

}  // namespace
}  // namespace veltrano
