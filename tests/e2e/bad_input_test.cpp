// Bad input to every command-line mode through the real binary: the documented exit
// code, at most one line on standard error, no crash, no partial file, and nothing
// written outside the named output (and render.log beside the program).
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <filesystem>
#include <set>

#include "tests/support/process.h"

namespace veltrano {
namespace {

// Gives "0,1,...,127,0,1,...", 10000 numbers ending in 15 (9999 % 128). Each one is a valid MIDI
// note, so only the length is extreme. At about 31 KB it still fits Linux's 128 KiB limit for a
// single argument.
std::string ManyNotes() {
  std::string list;
  for (int i = 0; i < 10000; ++i) list.append(i ? "," : "").append(std::to_string(i % 128));
  return list;
}

// Top-level names only, as a set, so listings compare equal whatever order the directory yields.
std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// writesOutput is separate from exitCode because an --analyze row succeeds without making a file.
struct Row {
  std::vector<std::string> args;  // "OUT" stands for the output path
  int exitCode;
  bool writesOutput;
};

TEST(BadInput, Sweep) {
  const std::string many = ManyNotes();
  const Row rows[] = {
      {{"--screenshot", "OUT", "--width"}, 0, true},
      {{"--screenshot", "OUT", "--width", "abc"}, 1, false},
      {{"--screenshot", "OUT", "--width", "-5"}, 1, false},
      {{"--screenshot", "OUT", "--width", "1000000000"}, 1, false},
      {{"--screenshot", "OUT", "--width", "99999999999999999999"}, 1, false},
      {{"--screenshot", "OUT", "--notes", many}, 0, true},
      {{"--screenshot", "OUT", "--notes", "\xff\xfe,\x80"}, 0, true},
      {{"--screenshot", "OUT", "--notes", "-2147483648,2147483647"}, 0, true},
      {{"--screenshot", "OUT", "--key", "\xff\xfe"}, 0, true},
      {{"--screenshot", "OUT", "--strip", "--notes", many, "--key", "C#"}, 0, true},
      {{"--typing", "OUT", "--base", "1000000000000"}, 0, true},
      {{"--typing", "OUT", "--base", "-1000000000000"}, 0, true},
      {{"--typing", "OUT", "--base", "\xff"}, 0, true},
      {{"--typing", "OUT", "--notes", many, "--zh"}, 0, true},
      {{"--glyph", "\xff\xfe", "OUT"}, 0, true},
      {{"--analyze", many}, 0, false},
      {{"--analyze", "\xff\xfe"}, 2, false},
      {{"--analyze", "60,-1"}, 2, false},
      {{"--analyze", "60", "--key", "\xff"}, 2, false},
  };
  for (const Row& row : rows) {
    test::TempDir dir;
    const std::string exe = dir.File("veltrano");
    ASSERT_TRUE(test::CopyExecutable(VELTRANO_BINARY, exe));
    const std::string out = dir.File("out.png");
    std::vector<std::string> argv = {exe};
    for (const std::string& a : row.args) argv.push_back(a == "OUT" ? out : a);
    const test::ProcessResult run = test::RunProcess(argv);
    const std::string label = row.args[0] + " " + (row.args.size() > 2 ? row.args[2].substr(0, 20) : "");
    EXPECT_EQ(run.exitCode, row.exitCode) << label << ": " << run.err;
    EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 1) << label;
    if (row.exitCode != 0) EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << label;
    EXPECT_EQ(test::FileExists(out), row.writesOutput) << label;
    std::set<std::string> expected = {"veltrano", test::kWindowProgram};
    if (row.writesOutput) expected.insert("out.png");
    if (row.args[0] == "--screenshot" && row.writesOutput) expected.insert("render.log");  // a picture was drawn
    EXPECT_EQ(Listing(dir.path), expected) << label;
  }
}

TEST(BadInput, OutputsThatCannotBeWritten) {
  test::TempDir dir;
  ASSERT_TRUE(test::MakeDirectory(dir.File("ro")));
  ASSERT_TRUE(test::MakeReadOnly(dir.File("ro")));
  // A missing parent, a folder without write permission, and a path that is itself a folder.
  for (const std::string& out : {dir.File("missing/x.png"), dir.File("ro/x.png"), dir.path}) {
    for (std::vector<std::string> args : {std::vector<std::string>{"--screenshot", out},
                                          {"--typing", out}, {"--glyph", "sharp", out}}) {
      // Root ignores permission bits, so run as root the program could write into "ro".
      std::vector<std::string> argv = test::UnprivilegedPrefix();
      argv.push_back(VELTRANO_BINARY);
      argv.insert(argv.end(), args.begin(), args.end());
      const test::ProcessResult run = test::RunProcess(argv);
      EXPECT_EQ(run.exitCode, 1) << args[0] << " " << out;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
  }
  EXPECT_TRUE(Listing(dir.File("ro")).empty());
}

TEST(BadInput, FullDisk) {
  test::TempDir dir;
  const std::string disk = dir.File("disk");
  ASSERT_TRUE(test::MakeDirectory(disk));
  // Mounting needs root, hence the skip. The picture must need more than these 16 KiB for the
  // write to fail.
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") != 0) GTEST_SKIP() << "cannot mount a small tmpfs here";
  const std::string out = disk + "/x.png";
  const test::ProcessResult run = test::RunProcess({VELTRANO_BINARY, "--screenshot", out});
  // EXPECT rather than ASSERT from here on: an early return would skip umount and leave the disk
  // mounted.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
  // Must come before umount, after which the bare mount point would look empty whatever was
  // written.
  EXPECT_TRUE(Listing(disk).empty());  // no partial file
  umount(disk.c_str());
}

}  // namespace
}  // namespace veltrano
