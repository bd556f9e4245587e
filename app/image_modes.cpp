// --glyph and --typing: draw off-screen at 96 DPI and save a PNG.
#include "app/image_modes.h"

#include "app/name_options.h"

#include <climits>
#include <cstdio>

#include "app/console.h"
#include "app/render_log.h"
#include "display/draw_context.h"
#include "display/glyphs.h"
#include "display/main_view.h"
#include "display/strip_view.h"
#include "display/typing_view.h"

namespace veltrano {
namespace {

// Draws a view or a single glyph off-screen and saves it as a PNG for three command-line modes.
// Each takes its output path from the arguments after the option, draws between BeginFrame and
// EndFrame, then saves, and returns 0, or 1 after an error line. The screenshot and typing modes
// start from defaults and let later arguments override them; an unknown modifier, or one whose
// value is missing, is skipped without an error. ReadModeInteger and ReadNoteList turn their
// values into numbers.
constexpr int kTypingWidth = 608;
constexpr int kTypingHeight = 198;

bool Save(DrawContext& context, const std::string& path) {
  std::string error = RefusedOutput(path);
  if (error.empty() && SavePng(context, path, error)) return true;
  ReportError("cannot write " + path + ": " + error);
  return false;
}

}  // namespace

// Reads white space, one optional sign and then digits up to the first other character: " 12x"
// gives 12 and "x" gives 0. Values too large for an int are held at INT_MAX or INT_MIN.
int ReadModeInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f'))
    ++i;
  bool negative = false;
  // The increment inside the test steps past the sign whether it is '-' or '+'.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at every digit keeps the multiplication from overflowing however long the number is.
    // The cap is one above INT_MAX so that, once negated, it can still reach INT_MIN.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Empty pieces are skipped, but a piece without digits reads as 0. The set sorts and drops
// repeats: "64,,60,64" gives 60 and 64.
std::set<int> ReadNoteList(std::string_view text) {
  std::set<int> notes;
  size_t start = 0;
  // After a trailing comma start equals the size, which substr still accepts; the piece is then
  // empty and the loop ends at the missing comma.
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string_view piece = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (!piece.empty()) notes.insert(ReadModeInteger(piece));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return notes;
}

namespace {

// Renders the frame off-screen and saves it; false (with a one-line message on standard
// error) when the image cannot be made or written.
bool RenderViewToPng(const ViewFrame& frame, int width, int height, const std::string& path) {
  DrawContext context;
  // The || matters: BeginFrame must not run on a context that InitOffscreen failed to set up.
  if (!InitOffscreen(context, width, height, 96) || !BeginFrame(context)) {
    ReportError("cannot create a " + std::to_string(width) + " x " + std::to_string(height) + " image for " + path);
    return false;
  }
  ViewResources resources;
  Render(frame, resources, context, static_cast<float>(width), static_cast<float>(height), WriteRenderLog);
  // The frame is ended before Save so that the PNG is taken from a finished drawing.
  EndFrame(context);
  return Save(context, path);
}

// "C3" or "C4"; anything else keeps `current`, as the other modifiers are read leniently.
int ReadMiddleC(std::string_view text, int current) {
  if (text == "C3") return 3;
  if (text == "C4") return 4;
  return current;
}

}  // namespace

int RunScreenshotMode(int argc, char** argv, int optionIndex) {
  const std::string path = argv[optionIndex + 1];
  FrameInput view;
  view.notes = {60, 64, 67, 71};
  int width = 920;
  int height = 520;
  bool strip = false;
  for (int i = optionIndex + 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--notes" && i + 1 < argc) {
      view.notes = ReadNoteList(argv[++i]);
    } else if (arg == "--key" && i + 1 < argc) {
      view.key = FindKey(argv[++i]);  // a later --key replaces an earlier one; an unknown one is none
    } else if (arg == "--strip") {
      strip = true;
      width = 1920;
      height = 100;
    } else if (arg == "--width" && i + 1 < argc) {
      width = ReadModeInteger(argv[++i]);
    } else if (arg == "--middle-c" && i + 1 < argc) {
      view.middleC = ReadMiddleC(argv[++i], view.middleC);
    } else if (arg == "--theme" && i + 1 < argc) {
      view.theme = ThemeFromName(argv[++i]);  // an unknown one keeps the light palette
    } else if (std::string error; i + 1 < argc && (NameStyleOption(arg, argv[i + 1], view.names, error) ||
                                                    TranspositionOption(arg, argv[i + 1], view.transposition, error))) {
      ++i;  // an unknown name keeps what was there, as an unknown key does
    }
  }
  view.strip = strip;
  return RenderViewToPng(BuildFrame(view), width, height, path) ? 0 : 1;
}

int RunGlyphMode(int argc, char** argv, int optionIndex) {
  (void)argc;
  const std::string name = argv[optionIndex + 1];
  const std::string path = argv[optionIndex + 2];
  DrawContext context;
  if (!InitOffscreen(context, 200, 200, 96) || !BeginFrame(context)) {
    ReportError("cannot create the 200 x 200 image for " + path);
    return 1;
  }
  Clear(context, {1, 1, 1, 1});
  const MusicGlyphSet glyphs = BuildGlyphs();
  // An unknown name leaves the pointer null; nothing is drawn over the white background and the
  // picture is still saved.
  const MusicGlyph* glyph = name == "notehead" ? &glyphs.notehead
                            : name == "sharp"  ? &glyphs.sharp
                            : name == "flat"   ? &glyphs.flat
                            : name == "natural" ? &glyphs.natural
                                                : nullptr;
  // The 180-pixel box at 10, 10 leaves an equal margin on all sides: 10 + 180 + 10 = 200.
  if (glyph != nullptr) FillGlyph(context, *glyph, 10, 10, 180, 180, {0.12f, 0.12f, 0.11f, 1.0f});
  EndFrame(context);
  return Save(context, path) ? 0 : 1;
}

int RunTypingMode(int argc, char** argv, int optionIndex) {
  const std::string path = argv[optionIndex + 1];
  TypingView view;
  view.notes = {60, 64, 67, 71};
  NameStyle names;
  std::string error;
  for (int i = optionIndex + 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--notes" && i + 1 < argc) view.notes = ReadNoteList(argv[++i]);
    else if (arg == "--base" && i + 1 < argc) view.baseNote = ReadModeInteger(argv[++i]);
    else if (arg == "--zh") view.language = Language::Chinese;
    else if (arg == "--middle-c" && i + 1 < argc) view.middleC = ReadMiddleC(argv[++i], view.middleC);
    else if (arg == "--theme" && i + 1 < argc) view.theme = ThemeFromName(argv[++i]);
    else if (i + 1 < argc && NameStyleOption(arg, argv[i + 1], names, error)) ++i;  // an unknown name changes nothing
  }
  view.naming = names.notes;
  DrawContext context;
  if (!InitOffscreen(context, kTypingWidth, kTypingHeight, 96) || !BeginFrame(context)) {
    ReportError("cannot create the " + std::to_string(kTypingWidth) + " x " + std::to_string(kTypingHeight) +
                " image for " + path);
    return 1;
  }
  DrawTypingWindow(view, context, kTypingWidth, kTypingHeight);
  EndFrame(context);
  return Save(context, path) ? 0 : 1;
}

}  // namespace veltrano
