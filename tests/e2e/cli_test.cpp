// The real veltrano binary: dispatch, --self-test, --analyze, --help, --version.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/process.h"

namespace veltrano {
namespace {

using test::ProcessResult;
using test::RunProcess;

const std::string kBinary = VELTRANO_BINARY;
const std::string kProbe = VELTRANO_SELF_TEST_PROBE;

ProcessResult Veltrano(std::vector<std::string> args, const std::string& input = "") {
  args.insert(args.begin(), kBinary);
  return RunProcess(args, input);
}

TEST(SelfTestMode, PassesWithOneLineAndWritesTheResultFile) {
  test::TempDir dir;
  const std::string exe = dir.File("veltrano");
  ASSERT_TRUE(test::CopyExecutable(kBinary, exe));
  const ProcessResult run = RunProcess({exe, "--self-test"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "Chord engine self-test passed\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(test::ReadFile(dir.File("self_test_result.txt")), "Chord engine self-test passed\r\n");
  // Console modes write no trace or crash log.
  EXPECT_FALSE(test::FileExists(dir.File("trace.log")));
  EXPECT_FALSE(test::FileExists(dir.File("crash.log")));
}

TEST(SelfTestMode, AFailureGivesExitOneAndTheFailedLine) {
  test::TempDir dir;
  const std::string exe = dir.File("probe");
  ASSERT_TRUE(test::CopyExecutable(kProbe, exe));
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

TEST(Dispatch, Precedence) {
  const struct { std::vector<std::string> args; int exitCode; const char* outStart; } rows[] = {
      {{"--screenshot", "a.png", "--self-test"}, 0, "Chord engine self-test passed"},
      {{"--analyze", "60,64,67", "--self-test"}, 0, "Chord engine self-test passed"},
      {{"--self-test", "--help"}, 0, "Usage: veltrano"},
      {{"--self-test", "--version"}, 0, "veltrano 1.1.1\n"},
      {{"x", "--version"}, 0, "veltrano 1.1.1\n"},
      {{"--help", "--version"}, 0, "Usage: veltrano"},
  };
  for (const auto& row : rows) {
    const ProcessResult run = Veltrano(row.args);
    EXPECT_EQ(run.exitCode, row.exitCode) << row.args[0];
    EXPECT_EQ(run.out.rfind(row.outStart, 0), 0u) << row.args[0] << ": " << run.out;
  }
  EXPECT_EQ(Veltrano({"--version"}).out, "veltrano 1.1.1\n");
  // Options are case-sensitive, and a mode without its values is no mode: both start the
  // interactive program, which needs a display.
  for (std::vector<std::string> args : {std::vector<std::string>{"--SELF-TEST"}, {"--glyph", "sharp"}, {"--typing"}}) {
    args.insert(args.begin(), {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", kBinary});
    const ProcessResult run = RunProcess(args);
    EXPECT_EQ(run.exitCode, 1) << args.back();
    EXPECT_NE(run.err.find("no display could be opened"), std::string::npos) << args.back();
  }
}

TEST(AnalyzeMode, JsonMembersInOrder) {
  const ProcessResult run = Veltrano({"--analyze", "64,60,67,71,60"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out,
            "{\"notes\":[60,64,67,71],\"key\":\"\",\"keyLabel\":\"\",\"chord\":{\"symbol\":\"Cmaj7\","
            "\"display\":\"Cmaj7\",\"name\":\"Major 7th\",\"inversion\":\"Root position\",\"roman\":null,"
            "\"rootPc\":0,\"bassPc\":0,"
            "\"tones\":[{\"pc\":0,\"label\":\"R\",\"display\":\"R\",\"spelled\":\"C\"},"
            "{\"pc\":4,\"label\":\"3\",\"display\":\"3\",\"spelled\":\"E\"},"
            "{\"pc\":7,\"label\":\"5\",\"display\":\"5\",\"spelled\":\"G\"},"
            "{\"pc\":11,\"label\":\"7\",\"display\":\"7\",\"spelled\":\"B\"}],"
            "\"alternates\":[],\"displayAlternates\":[],\"noteNames\":[\"C\",\"E\",\"G\",\"B\"]}}\n");
}

// "roman" follows "inversion": the numeral in the key, null without a key or a named chord.
TEST(AnalyzeMode, RomanNumeralMember) {
  const struct { std::vector<std::string> args; const char* roman; } rows[] = {
      {{"--analyze", "62,66,69,72", "--key", "C"}, "\"roman\":\"V7/V\""},
      {{"--analyze", "59,62,65,69", "--key", "C"}, "\"roman\":\"vii\u00f87\""},
      {{"--analyze", "56,60,63", "--key", "C"}, "\"roman\":\"bVI\""},
      {{"--analyze", "60,63,67", "--key", "Cm"}, "\"roman\":\"i\""},
      {{"--analyze", "60,64,67"}, "\"roman\":null"},
      {{"--analyze", "60", "--key", "C"}, "\"roman\":null"},
  };
  for (const auto& r : rows) {
    const ProcessResult run = Veltrano(r.args);
    EXPECT_NE(run.out.find(std::string("\"inversion\":\"Root position\",") + r.roman + ",\"rootPc\""), std::string::npos)
        << r.args[1] << ": " << run.out;
  }
  // With --figures, the inversion as figured bass.
  const struct { std::vector<std::string> args; const char* roman; } figures[] = {
      {{"--analyze", "59,62,65,67", "--key", "C", "--figures"}, "\"roman\":\"V65\""},
      {{"--figures", "--analyze", "64,67,72", "--key", "C"}, "\"roman\":\"I6\""},
      {{"--analyze", "64,67,72", "--key", "C"}, "\"roman\":\"I\""},
  };
  for (const auto& r : figures) EXPECT_NE(Veltrano(r.args).out.find(r.roman), std::string::npos) << r.roman;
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
  EXPECT_EQ(j["chord"]["styled"], "H−7");
  EXPECT_EQ(j["chord"]["noteNames"], (std::vector<std::string>{"B", "D", "F#", "A"}));
  EXPECT_EQ(j["chord"]["styledNoteNames"], (std::vector<std::string>{"H", "D", "F#", "A"}));
  j = nlohmann::json::parse(Veltrano({"--style", "leadsheet", "--analyze", "55,59,62"}).out);
  EXPECT_EQ(j["chord"]["styled"], "G");
  j = nlohmann::json::parse(Veltrano({"--analyze", "55,59,62,65", "--note-names", "solfege"}).out);
  EXPECT_EQ(j["chord"]["styled"], "Sol7");
  EXPECT_EQ(j["chord"]["styledNoteNames"], (std::vector<std::string>{"Sol", "Si", "Re", "Fa"}));
  const ProcessResult plain = Veltrano({"--analyze", "55,59,62,65"});
  EXPECT_EQ(plain.out.find("styled"), std::string::npos) << plain.out;
  EXPECT_EQ(plain.out.find("written"), std::string::npos) << plain.out;
  // A transposing instrument: what it reads, beside the concert chord.
  j = nlohmann::json::parse(Veltrano({"--analyze", "51,55,58", "--key", "Eb", "--transpose", "Bb", "--style", "jazz"}).out);
  EXPECT_EQ(j["chord"]["display"], "Ebmaj");
  EXPECT_EQ(j["written"]["instrument"], "Bb");
  EXPECT_EQ(j["written"]["notes"], (std::vector<int>{53, 57, 60}));
  EXPECT_EQ(j["written"]["key"], "F");
  EXPECT_EQ(j["written"]["display"], "Fmaj");
  EXPECT_EQ(j["written"]["styled"], "F");
  EXPECT_EQ(j["written"]["noteNames"], (std::vector<std::string>{"F", "A", "C"}));
}

TEST(AnalyzeMode, BadInputExitsTwoWithOneLine) {
  const struct { std::vector<std::string> args; const char* mentions; } rows[] = {
      {{"--analyze", "60,,64"}, "empty note"},
      {{"--analyze", "60,"}, "empty note"},
      {{"--analyze", "60,6x"}, "\"6x\""},
      {{"--analyze", "-1"}, "\"-1\""},
      {{"--analyze", "128"}, "\"128\""},
      {{"--analyze", "99999999999999999999"}, "out of range"},
      {{"--analyze", "60", "--key", "H"}, "valid keys: C# F# B"},
      {{"--analyze", "60", "--key", "cm"}, "unknown key \"cm\""},
      {{"--analyze", "60", "--key"}, "--key needs a key id"},
      {{"--analyze"}, "needs a note list"},
      {{"--analyze", "6\xff"}, "\"6?\""},
      {{"--analyze", "60", "--style", "baroque"}, "--style needs standard, leadsheet or jazz"},
      {{"--analyze", "60", "--note-names"}, "--note-names needs english, german or solfege"},
      {{"--analyze", "60", "--transpose", "A"}, "--transpose needs Bb, Eb, F or concert"},
  };
  for (const auto& row : rows) {
    const ProcessResult run = Veltrano(row.args);
    EXPECT_EQ(run.exitCode, 2) << row.args[1 % row.args.size()];
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(row.mentions), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

TEST(AnalyzeMode, StandardInputOneLinePerList) {
  const ProcessResult run = Veltrano({"--analyze", "-", "--key", "F"}, "60,61,62\n\n60,x\r\n55,59,62,65\n6\xff\n64,67,72");
  EXPECT_EQ(run.exitCode, 2);
  std::vector<nlohmann::json> lines;
  size_t start = 0;
  for (size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(nlohmann::json::parse(run.out.substr(start, end - start)));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0]["chord"]["display"], "C Db D");
  EXPECT_TRUE(lines[1]["chord"].is_null());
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
