// The real veltrano binary: dispatch, --self-test, --analyze, --help, --version.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "tests/support/process.h"

namespace veltrano {
namespace {

using test::ProcessResult;
using test::RunProcess;

// Both paths are fixed at compile time, so the build has to define the two macros as string
// literals.
const std::string kBinary = VELTRANO_BINARY;
const std::string kProbe = VELTRANO_SELF_TEST_PROBE;

// The argument list is taken by value because the binary's path is inserted at its front; callers
// pass options alone, and the const table rows below stay unchanged. Without a second argument,
// the input is empty.
ProcessResult Veltrano(std::vector<std::string> args, const std::string& input = "") {
  args.insert(args.begin(), kBinary);
  return RunProcess(args, input);
}

TEST(SelfTestMode, PassesWithOneLineAndWritesTheResultFile) {
  test::TempDir dir;
  // The test runs a copy inside its own temporary directory, since the result file is expected
  // beside the executable. That keeps one run's file from being mistaken for another's.
  const std::string exe = dir.File("veltrano");
  ASSERT_TRUE(test::CopyExecutable(kBinary, exe));
  const ProcessResult run = RunProcess({exe, "--self-test"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "Chord engine self-test passed\n");
  EXPECT_EQ(run.err, "");
  // The same verdict ends in a bare line feed on standard output but in CR LF in the file, and
  // both are compared byte for byte.
  EXPECT_EQ(test::ReadFile(dir.File("self_test_result.txt")), "Chord engine self-test passed\r\n");
  // Console modes write no trace or crash log.
  EXPECT_FALSE(test::FileExists(dir.File("trace.log")));
  EXPECT_FALSE(test::FileExists(dir.File("crash.log")));
}

TEST(SelfTestMode, AFailureGivesExitOneAndTheFailedLine) {
  test::TempDir dir;
  const std::string exe = dir.File("probe");
  ASSERT_TRUE(test::CopyExecutable(kProbe, exe));
  // The old text is longer than the verdict on purpose: if the file were overwritten without being
  // truncated, its tail would survive and the equality check below would fail.
  test::WriteTextFile(dir.File("self_test_result.txt"), "old content that is longer than the verdict\r\n");
  const ProcessResult run = RunProcess({exe});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "Chord engine self-test failed\n");
  EXPECT_EQ(test::ReadFile(dir.File("self_test_result.txt")), "Chord engine self-test failed\r\n");
}

TEST(SelfTestMode, UnwritableDirectoryKeepsVerdictAndExitCode) {
  test::TempDir dir;
  const std::string sub = dir.File("ro");
  ASSERT_TRUE(test::MakeDirectory(sub));
  const std::string exe = sub + "/veltrano";
  ASSERT_TRUE(test::CopyExecutable(kBinary, exe));
  ASSERT_TRUE(test::MakeReadOnly(sub));
  std::vector<std::string> args = test::UnprivilegedPrefix();
  args.insert(args.end(), {exe, "--self-test"});
  const ProcessResult run = RunProcess(args);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "Chord engine self-test passed\n");
  EXPECT_FALSE(test::FileExists(sub + "/self_test_result.txt"));
  // ...and says so in one line.
  EXPECT_EQ(run.err, "veltrano: --self-test: the result file " + sub +
                         "/self_test_result.txt cannot be written; the verdict is the line above\n");
}

// A copy in a folder it may not write to keeps its logs in the user's state folder
// ($XDG_STATE_HOME/veltrano, made when missing); one that may keeps them beside itself.
TEST(Logs, AProgramInAReadOnlyFolderKeepsThemInTheStateFolder) {
  test::TempDir dir;
  const std::string sub = dir.File("ro"), state = dir.File("state"), out = dir.File("out");
  ASSERT_TRUE(test::MakeDirectory(sub) && test::MakeDirectory(state) && test::MakeDirectory(out));
  ASSERT_EQ(::chmod(state.c_str(), 0777) | ::chmod(out.c_str(), 0777), 0);
  const std::string exe = sub + "/veltrano";
  ASSERT_TRUE(test::CopyExecutable(kBinary, exe));
  ASSERT_TRUE(test::MakeReadOnly(sub));
  std::vector<std::string> args = {"env", "XDG_STATE_HOME=" + state, "HOME=" + out};
  const std::vector<std::string> unprivileged = test::UnprivilegedPrefix();
  args.insert(args.begin(), unprivileged.begin(), unprivileged.end());
  args.insert(args.end(), {exe, "--screenshot", out + "/shot.png"});
  const ProcessResult run = RunProcess(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(test::FileExists(sub + "/render.log"));
  EXPECT_NE(test::ReadFile(state + "/veltrano/render.log").find("Render entry"), std::string::npos);
  // Writable: beside the program, as before.
  const std::string portable = dir.File("portable");
  ASSERT_TRUE(test::MakeDirectory(portable) && ::chmod(portable.c_str(), 0777) == 0);
  ASSERT_TRUE(test::CopyExecutable(kBinary, portable + "/veltrano"));
  args.back() = out + "/shot2.png";
  args[args.size() - 3] = portable + "/veltrano";
  ASSERT_EQ(RunProcess(args).exitCode, 0);
  EXPECT_TRUE(test::FileExists(portable + "/render.log"));
}

// The cases the Windows program is checked on too (tests/windows/cli_test.py): one table.
TEST(Cli, SharedCases) {
  std::ifstream file(std::string(VELTRANO_SOURCE_DIR) + "/tests/e2e/cli_cases.json");
  const nlohmann::json cases = nlohmann::json::parse(file);
  ASSERT_GT(cases.size(), 30u);
  for (const nlohmann::json& c : cases) {
    const std::string what = c["what"];
    const ProcessResult run = test::RunProcess([&] {
      std::vector<std::string> argv = {kBinary};
      for (const auto& a : c["args"]) argv.push_back(a);
      return argv;
    }(), c.value("stdin", ""), {"VELTRANO_MIDI=none"});
    EXPECT_EQ(run.exitCode, c["exit"].get<int>()) << what << ": " << run.err;
    if (c.contains("out")) EXPECT_EQ(run.out, c["out"].get<std::string>()) << what;
    if (c.contains("outStarts")) EXPECT_EQ(run.out.rfind(c["outStarts"].get<std::string>(), 0), 0u) << what << ": " << run.out;
    if (c.contains("outEnds")) {
      const std::string end = c["outEnds"];
      EXPECT_TRUE(run.out.size() >= end.size() && run.out.compare(run.out.size() - end.size(), end.size(), end) == 0) << what;
    }
    for (const auto& part : c.value("outHas", nlohmann::json::array()))
      EXPECT_NE(run.out.find(part.get<std::string>()), std::string::npos) << what << ": " << run.out;
    for (const auto& part : c.value("errHas", nlohmann::json::array()))
      EXPECT_NE(run.err.find(part.get<std::string>()), std::string::npos) << what << ": " << run.err;
    if (c.contains("errLines")) EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c["errLines"].get<int>()) << what;
    if (c.contains("outLines")) {
      size_t start = 0, i = 0;
      for (const auto& parts : c["outLines"]) {
        const size_t end = run.out.find('\n', start);
        ASSERT_NE(end, std::string::npos) << what << ": line " << i;
        const std::string line = run.out.substr(start, end - start);
        for (const auto& part : parts) EXPECT_NE(line.find(part.get<std::string>()), std::string::npos) << what << ": " << line;
        start = end + 1;
        ++i;
      }
    }
  }
}

// Options are case-sensitive, and a mode without its values is no mode: both start the
// interactive program, which needs a display.
TEST(Dispatch, AModeWithoutItsValuesIsNoMode) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--SELF-TEST"}, {"--glyph", "sharp"}, {"--typing"}}) {
    args.insert(args.begin(), {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", kBinary});
    const ProcessResult run = RunProcess(args);
    EXPECT_EQ(run.exitCode, 1) << args.back();
    EXPECT_NE(run.err.find("no display could be opened"), std::string::npos) << args.back();
  }
}

TEST(AnalyzeMode, KeyAlternatesAndDiminishedLabels) {
  nlohmann::json j = nlohmann::json::parse(Veltrano({"--analyze", "61,65,66,71", "--key", "D"}).out);
  EXPECT_EQ(j["key"], "D");
  EXPECT_EQ(j["keyLabel"], "D major");
  // Read on the bass with its fifth left out, not as a sus chord from another root.
  EXPECT_EQ(j["chord"]["symbol"], "Db11");
  EXPECT_EQ(j["chord"]["display"], "C#11");
  EXPECT_EQ(j["chord"]["noteNames"], (std::vector<std::string>{"C#", "E#", "F#", "B"}));

  j = nlohmann::json::parse(Veltrano({"--key", "Ab", "--analyze", "55,59,63,65,68"}).out);
  EXPECT_EQ(j["keyLabel"], "A\u266D major");
  ASSERT_EQ(j["chord"]["alternates"].size(), 2u);
  EXPECT_EQ(j["chord"]["alternates"][1]["kind"], "symbol");
  EXPECT_EQ(j["chord"]["alternates"][1]["symbol"], "Abm6/G");

  j = nlohmann::json::parse(Veltrano({"--analyze", "60,61,63,66"}).out);
  EXPECT_EQ(j["chord"]["tones"][3]["label"], "#11");
  EXPECT_EQ(j["chord"]["tones"][3]["display"], "b5");
  EXPECT_EQ(j["chord"]["tones"][3]["spelled"], "Gb");

  j = nlohmann::json::parse(Veltrano({"--analyze", ""}).out);
  EXPECT_TRUE(j["chord"].is_null());
  EXPECT_EQ(j["notes"].size(), 0u);
}

// --style and --note-names add "styled" and "styledNoteNames"; without them the line is
// as it always was.
TEST(AnalyzeMode, StyledNamesBesideTheStandardOnes) {
  nlohmann::json j = nlohmann::json::parse(Veltrano({"--analyze", "59,62,66,69", "--key", "E", "--style", "jazz",
                                                      "--note-names", "german"}).out);
  EXPECT_EQ(j["chord"]["display"], "Bm7");
  // German naming turns B into H in the styled members only; the standard ones keep B.
  EXPECT_EQ(j["chord"]["styled"], "H−7");
  EXPECT_EQ(j["chord"]["noteNames"], (std::vector<std::string>{"B", "D", "F#", "A"}));
  EXPECT_EQ(j["chord"]["styledNoteNames"], (std::vector<std::string>{"H", "D", "F#", "A"}));
  j = nlohmann::json::parse(Veltrano({"--style", "leadsheet", "--analyze", "55,59,62"}).out);
  EXPECT_EQ(j["chord"]["styled"], "G");
  j = nlohmann::json::parse(Veltrano({"--analyze", "55,59,62,65", "--note-names", "solfege"}).out);
  EXPECT_EQ(j["chord"]["styled"], "Sol7");
  EXPECT_EQ(j["chord"]["styledNoteNames"], (std::vector<std::string>{"Sol", "Si", "Re", "Fa"}));
  const ProcessResult plain = Veltrano({"--analyze", "55,59,62,65"});
  // This one search also rules out "styledNoteNames", which contains the same word.
  EXPECT_EQ(plain.out.find("styled"), std::string::npos) << plain.out;
  EXPECT_EQ(plain.out.find("written"), std::string::npos) << plain.out;
  // A transposing instrument: what it reads, beside the concert chord.
  j = nlohmann::json::parse(Veltrano({"--analyze", "51,55,58", "--key", "Eb", "--transpose", "Bb", "--style", "jazz"}).out);
  EXPECT_EQ(j["chord"]["display"], "Ebmaj");
  EXPECT_EQ(j["written"]["instrument"], "Bb");
  // A Bb instrument reads two semitones above concert pitch: 51,55,58 becomes 53,57,60, and the
  // key moves from Eb to F with it.
  EXPECT_EQ(j["written"]["notes"], (std::vector<int>{53, 57, 60}));
  EXPECT_EQ(j["written"]["key"], "F");
  EXPECT_EQ(j["written"]["display"], "Fmaj");
  EXPECT_EQ(j["written"]["styled"], "F");
  EXPECT_EQ(j["written"]["noteNames"], (std::vector<std::string>{"F", "A", "C"}));
}

// Bytes that are not UTF-8 (which the shared cases cannot hold) are named, in one line.
TEST(AnalyzeMode, BytesThatAreNotUtf8) {
  const ProcessResult run = Veltrano({"--analyze", "6\xff"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("\"6?\""), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

TEST(AnalyzeMode, StandardInputOneLinePerList) {
  // Six lists go in: a blank line, one ending in CR LF, one with an invalid byte and a last one
  // without a newline among them. The two bad ones make the exit code 2, yet the lists after them
  // are still answered.
  const ProcessResult run = Veltrano({"--analyze", "-", "--key", "F"}, "60,61,62\n\n60,x\r\n55,59,62,65\n6\xff\n64,67,72");
  EXPECT_EQ(run.exitCode, 2);
  std::vector<nlohmann::json> lines;
  size_t start = 0;
  // Only text ended by a newline is collected, so an unterminated last line would leave the count
  // short. Parsing also rejects invalid UTF-8, so the reply to the \xff list must not echo that
  // byte raw.
  for (size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(nlohmann::json::parse(run.out.substr(start, end - start)));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0]["chord"]["display"], "C Db D");
  EXPECT_TRUE(lines[1]["chord"].is_null());
  // The quoted item is x alone, so the carriage return before the line feed has not become part of
  // it.
  EXPECT_NE(lines[2]["error"].get<std::string>().find("\"x\""), std::string::npos);
  EXPECT_EQ(lines[3]["chord"]["symbol"], "G7");
  EXPECT_TRUE(lines[4].contains("error"));
  EXPECT_EQ(lines[5]["chord"]["symbol"], "Cmaj/E");

  const ProcessResult clean = Veltrano({"--analyze", "-"}, "60,64,67\n");
  EXPECT_EQ(clean.exitCode, 0);
  EXPECT_EQ(std::count(clean.out.begin(), clean.out.end(), '\n'), 1);
}

}  // namespace
}  // namespace veltrano
