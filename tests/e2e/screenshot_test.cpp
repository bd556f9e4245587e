// --screenshot through the real binary: sizes, modifiers, render.log, exit codes.
#include <gtest/gtest.h>

#include "tests/support/png.h"
#include "tests/support/process.h"

namespace veltrano {
namespace {

using test::Png;
using test::ProcessResult;
using test::RunProcess;

// Colours as 8-bit pixels, allowing one step of rounding per channel.
bool Near(std::uint32_t pixel, std::uint32_t expected) {
  // Each shift isolates one byte, so a difference in one channel can't carry into the next. Both
  // sides become int before the subtraction because an unsigned difference would wrap: 0x1A
  // against 0x1B has to give -1, which std::abs turns into an accepted 1.
  for (int shift : {0, 8, 16, 24})
    if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 1) return false;
  return true;
}

// Gives every test its own directory holding a copy of the program. The logs are read from beside
// that copy, so a test sees only the lines written by its own runs.
struct Shot : ::testing::Test {
  test::TempDir dir;
  std::string exe;
  void SetUp() override {
    exe = dir.File("veltrano");
    ASSERT_TRUE(test::CopyExecutable(VELTRANO_BINARY, exe));
  }
  // Takes the list by value, since the program's path is inserted in front as argv[0] and the
  // caller's list must stay as it was.
  ProcessResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), exe);
    return RunProcess(args);
  }
  std::string Log() const { return test::ReadFile(dir.File("render.log")); }
};

TEST_F(Shot, DefaultPictureAndRenderLog) {
  const std::string out = dir.File("a.png");
  const ProcessResult run = Run({"--screenshot", out});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  Png png(out);
  ASSERT_TRUE(png);
  EXPECT_EQ(png.Width(), 920);
  EXPECT_EQ(png.Height(), 520);
  EXPECT_TRUE(Near(png.At(5, 5), 0xFF1B1B1Bu));      // header bar
  EXPECT_TRUE(Near(png.At(300, 400), 0xFFF9F9F9u));  // window background
  EXPECT_EQ(Log(), "Render entry\r\n  strip=0 notes=4 60 64 67 71\r\n  AnalyzeChord done\r\n");
  // The list "64,60,,64" is logged as "2 60 64": the empty field is skipped, the second 64 is
  // dropped and the rest comes out ascending. The expected text holds both paints because a run
  // appends to render.log.
  Run({"--screenshot", out, "--notes", "64,60,,64"});
  EXPECT_EQ(Log(), "Render entry\r\n  strip=0 notes=4 60 64 67 71\r\n  AnalyzeChord done\r\n"
                   "Render entry\r\n  strip=0 notes=2 60 64\r\n  AnalyzeChord done\r\n");
  EXPECT_FALSE(test::FileExists(dir.File("trace.log")));
}

// render.log stays below 4 MiB: the line that passes the limit ends the file, which
// becomes render.log.1 (replacing an older one); the next line starts a new render.log.
TEST_F(Shot, RenderLogMovesAsidePastFourMebibytes) {
  // The filler is 4194296 bytes, 8 short of the limit. "Render entry\r\n" alone is 14 bytes, so
  // the first paint is certain to pass it.
  const std::string full(4 * 1024 * 1024 - 8, 'x');
  ASSERT_TRUE(test::WriteTextFile(dir.File("render.log"), full));
  // This content must be gone after the first run, which shows that the move replaces an existing
  // render.log.1.
  ASSERT_TRUE(test::WriteTextFile(dir.File("render.log.1"), "older\n"));
  ASSERT_EQ(Run({"--screenshot", dir.File("a.png")}).exitCode, 0);
  // The paint is one write: it ends the full file, which then moves aside; the next paint
  // starts a new one.
  EXPECT_EQ(test::ReadFile(dir.File("render.log.1")),
            full + "Render entry\r\n  strip=0 notes=4 60 64 67 71\r\n  AnalyzeChord done\r\n");
  EXPECT_EQ(Log(), "");
  ASSERT_EQ(Run({"--screenshot", dir.File("b.png")}).exitCode, 0);
  EXPECT_EQ(Log(), "Render entry\r\n  strip=0 notes=4 60 64 67 71\r\n  AnalyzeChord done\r\n");
}

TEST_F(Shot, ModifierRows) {
  // Modifiers apply from left to right. "--strip" sets 1920 by 100, so a "--width" after it still
  // changes the width to 1400, while one before it is overwritten. A modifier lacking its value
  // leaves the default, "abc" reads as note 0, an empty list means no notes, and 1000000000000 is
  // held at the largest int, 2147483647.
  const struct { std::vector<std::string> mods; int width, height; const char* logLine; } rows[] = {
      {{"--strip"}, 1920, 100, "  strip=1 notes=4 60 64 67 71"},
      {{"--width", "1400"}, 1400, 520, "  strip=0 notes=4 60 64 67 71"},
      {{"--width", "1400", "--strip"}, 1920, 100, "  strip=1 notes=4 60 64 67 71"},
      {{"--strip", "--width", "1400"}, 1400, 100, "  strip=1 notes=4 60 64 67 71"},
      {{"--notes"}, 920, 520, "  strip=0 notes=4 60 64 67 71"},
      {{"--notes", "abc"}, 920, 520, "  strip=0 notes=1 0"},
      {{"--notes", ""}, 920, 520, "  strip=0 notes=0"},
      {{"--notes", "-5, 200,1000000000000"}, 920, 520, "  strip=0 notes=3 -5 200 2147483647"},
      {{"--key", "Eb", "--key", "C#m"}, 920, 520, "  strip=0 notes=4 60 64 67 71"},
      {{"--width"}, 920, 520, "  strip=0 notes=4 60 64 67 71"},
      {{"--bogus", "--strip"}, 1920, 100, "  strip=1 notes=4 60 64 67 71"},
  };
  for (const auto& row : rows) {
    // Several rows expect the same log line. Without a fresh log, the search below would find the
    // line of an earlier row and pass for the wrong reason.
    std::remove(dir.File("render.log").c_str());
    const std::string out = dir.File("m.png");
    std::vector<std::string> args = {"--screenshot", out};
    args.insert(args.end(), row.mods.begin(), row.mods.end());
    EXPECT_EQ(Run(args).exitCode, 0) << row.logLine;
    Png png(out);
    ASSERT_TRUE(png);
    EXPECT_EQ(png.Width(), row.width) << row.logLine;
    EXPECT_EQ(png.Height(), row.height) << row.logLine;
    EXPECT_NE(Log().find(std::string(row.logLine) + "\r\n"), std::string::npos) << Log();
  }
  // Modifiers before the path are ignored.
  const std::string out = dir.File("b.png");
  // A "--strip" that took effect would give a width of 1920 here, so 920 shows it was passed over.
  EXPECT_EQ(Run({"--strip", "--screenshot", out}).exitCode, 0);
  Png png(out);
  EXPECT_EQ(png.Width(), 920);
}

TEST_F(Shot, ImpossibleSizesAndOutputsFail) {
  // Covers zero, a negative width and two that are too large. Each has to end with exit code 1, no
  // picture and exactly one line on stderr.
  for (const char* width : {"0", "-20", "1000000000", "40000"}) {
    const std::string out = dir.File("w.png");
    const ProcessResult run = Run({"--screenshot", out, "--width", width});
    EXPECT_EQ(run.exitCode, 1) << width;
    EXPECT_FALSE(test::FileExists(out)) << width;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  const ProcessResult missing = Run({"--screenshot", dir.File("no/such/dir/x.png")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("no/such/dir/x.png"), std::string::npos);
}

TEST_F(Shot, StripPictureIsDark) {
  const std::string out = dir.File("s.png");
  ASSERT_EQ(Run({"--screenshot", out, "--strip", "--notes", "60,64,67"}).exitCode, 0);
  Png png(out);
  ASSERT_TRUE(png);
  EXPECT_TRUE(Near(png.At(2, 50), 0xFF0E1116u));  // strip background
  // Column 1500 exists only because the strip is 1920 wide; the default picture ends at 920. Just
  // the alpha byte is compared, so the test doesn't depend on what is drawn there.
  EXPECT_EQ(png.At(1400 + 100, 50) >> 24, 0xFFu);
}

}  // namespace
}  // namespace veltrano
