// Command-line dispatch in a fixed order of precedence, --help, --version and the
// self-test mode. The dispatch draws nothing itself: the modes that draw are handed in, so
// the toolkit-free launcher runs every other mode without loading the window's libraries.
#include "app/command_line.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "app/analyze_mode.h"
#include "app/chart_mode.h"
#include "app/console.h"
#include "app/self_test.h"
#include "platform/process.h"

namespace veltrano {
namespace {

constexpr const char* kUsage =
    "Usage: veltrano [MODE]\n"
    "\n"
    "Without a mode, veltrano names the chords you play.\n"
    "\n"
    "Modes:\n"
    "  --list-midi               list the MIDI inputs and whether a loopback port named like\n"
    "                            Veltrano MIDI In exists; also writes midi_devices.txt\n"
    "  --self-test               check the chord engine; prints the verdict and writes\n"
    "                            self_test_result.txt beside the program (exit 0 passed, 1 failed)\n"
    "  --glyph NAME OUT.png      draw one music glyph (notehead, sharp, flat or natural) into a\n"
    "                            200 x 200 PNG; any other name gives a white picture\n"
    "  --screenshot OUT.png [--notes N,N,...] [--key ID] [--strip] [--width PIXELS] [--middle-c C3|C4]\n"
    "                            draw the main window (920 x 520 PNG, or the 1920 x 100 strip)\n"
    "                            showing the notes (default 60,64,67,71) spelled in key ID;\n"
    "                            exit 1 when the picture cannot be made; --middle-c C4 numbers\n"
    "                            the octave of middle C (MIDI 60) 4 in the labels instead of 3\n"
    "  --typing OUT.png [--notes N,N,...] [--base NOTE] [--zh] [--middle-c C3|C4]\n"
    "                            draw the virtual keyboard window (608 x 198 PNG) with the given\n"
    "                            notes lit (default 60,64,67,71), its A key on NOTE, Chinese labels\n"
    "  --analyze NOTES [--key ID] [--figures]\n"
    "                            name the chord of NOTES (comma-separated MIDI notes 0..127,\n"
    "                            60 = middle C) and print it as one JSON line; NOTES \"-\" reads\n"
    "                            one list per line from standard input; --figures writes the\n"
    "                            numeral with inversion figures (V6, V65) (exit 2 on bad input)\n"
    "  --chart FILE.mid [--key ID|detect] [--json] [--min-ms N] [--channels LIST] [--melody LIST|none]\n"
    "          [--include-drums] [--pickup BEATS] [--numerals] [--figures] [--midi-out OUT.mid]\n"
    "          [--musicxml OUT.musicxml]\n"
    "                            print the chords of a Standard MIDI File (format 0 or 1) as a\n"
    "                            chart, four bars a line, or with --json one JSON line per set\n"
    "                            (\"change\": false for no chord change); a set of notes counts\n"
    "                            once it lasts N ms (default 80); LIST takes only those channels\n"
    "                            (1 to 16); the channel that plays the tune is found and read as\n"
    "                            melody, not chords, unless --melody names it (none: no melody);\n"
    "                            channel 10 (drums) is left out unless --include-drums; the key\n"
    "                            is ID, else the file's first\n"
    "                            key signature; with detect, the key found from the notes as\n"
    "                            they come (a \"Key:\" line at each change, a \"key\" member in\n"
    "                            each JSON line); a pickup is inferred unless BEATS gives it (0:\n"
    "                            none); --numerals writes each chord's numeral after it; the\n"
    "                            chart is also written as block chords (--midi-out) or as a\n"
    "                            lead sheet (--musicxml) (exit 2 for a bad file or option)\n"
    "  Names: --screenshot, --typing, --analyze and --chart also take --style standard|leadsheet|jazz\n"
    "  (the chord symbols: Cmaj7 / C, C°7, C+ / CΔ7, C−7, Cø7) and --note-names english|german|solfege\n"
    "  (H for B natural and B for B flat; Do Re Mi); --analyze then adds \"styled\" and\n"
    "  \"styledNoteNames\" beside \"display\" and \"noteNames\", which stay as they are;\n"
    "  --transpose Bb|Eb|F names the notes as that instrument reads them (--analyze adds\n"
    "  \"written\"); --screenshot and --typing take --theme light|dark|high-contrast\n"
    "  (white on black)|high-contrast-light (black on white)\n"
    "  --help                    show this text\n"
    "  --version                 show the program version\n";

// Skips the program name at index 0 and accepts an exact match anywhere, even after another mode's
// option: "--chart a.mid --version" prints the version.
bool HasArgument(int argc, char** argv, std::string_view option) {
  for (int i = 1; i < argc; ++i)
    if (option == argv[i]) return true;
  return false;
}

// Index of the first `option` followed by at least `following` more arguments, or -1.
int FindOption(int argc, char** argv, std::string_view option, int following) {
  // A match too close to the end does not stop the search, so a later one cannot be missed by an
  // early return. With following = 2 and argc = 4, index 1 fits (1 + 2 < 4) and index 2 does not.
  // Callers may then read that many arguments after the index without checking argc again.
  for (int i = 1; i < argc; ++i)
    if (option == argv[i] && i + following < argc) return i;
  return -1;
}

}  // namespace

int RunSelfTestMode(const SelfTestExpectations& expectations) {
  // The verdict line goes to the console once; the result file gets it with CR LF.
  const SelfTestReport report = RunSelfTestWith(expectations);
  platform::WriteErrorText(report.groupFailures);
  platform::WriteConsoleText(std::string(report.verdict) + "\n");
  // The verdict and exit code stand even when the file cannot be written; that is said.
  const std::string resultFile = platform::FileBesideProgram("self_test_result.txt");
  if (!platform::WriteWholeFile(resultFile, std::string(report.verdict) + "\r\n"))
    ReportError("--self-test: the result file " + Printable(resultFile) + " cannot be written; the verdict is the line above");
  return report.passed ? 0 : 1;
}

std::optional<int> RunConsoleMode(int argc, char** argv, const DrawingModes* drawing) {
  if (HasArgument(argc, argv, "--help")) {
    platform::WriteConsoleText(kUsage);
    return 0;
  }
  if (HasArgument(argc, argv, "--version")) {
    platform::WriteConsoleText(std::string("veltrano ") + kProgramVersion + "\n");
    return 0;
  }
  if (HasArgument(argc, argv, "--list-midi")) return RunListMidiMode();
  if (HasArgument(argc, argv, "--self-test")) return RunSelfTestMode();
  const struct {
    const char* option;
    int following;
    DrawingMode DrawingModes::*mode;
  } kDrawing[] = {{"--glyph", 2, &DrawingModes::glyph},
                  {"--screenshot", 1, &DrawingModes::screenshot},
                  {"--typing", 1, &DrawingModes::typing}};
  for (const auto& entry : kDrawing) {
    if (const int at = FindOption(argc, argv, entry.option, entry.following); at >= 0) {
      if (drawing == nullptr) return std::nullopt;  // the window program draws it
      return (drawing->*entry.mode)(argc, argv, at);
    }
  }
  if (const int at = FindOption(argc, argv, "--analyze", 0); at >= 0) return RunAnalyzeMode(argc, argv, at);
  if (const int at = FindOption(argc, argv, "--chart", 1); at >= 0) return RunChartMode(argc, argv, at);
  return std::nullopt;
}

}  // namespace veltrano
