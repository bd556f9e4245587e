// Typing keyboard window drawing, in DIP from the top-left corner; only the panel follows
// the window size.
#include "input/typing_window.h"

#include <climits>
#include <map>

#include "engine/note_names.h"

namespace veltrano {
namespace {

constexpr Color kBackground{0.155f, 0.155f, 0.155f, 1};
constexpr Color kPanel{0.125f, 0.125f, 0.125f, 1};
constexpr Color kCaption{0.6f, 0.6f, 0.6f, 1};
constexpr Color kDarkText{0.12f, 0.12f, 0.11f, 1};
constexpr Color kOctaveText{0.78f, 0.78f, 0.78f, 1};
constexpr Color kOctaveKey{0.78f, 0.56f, 0.02f, 1};
constexpr Color kLit{0.86f, 0.24f, 0.17f, 1};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kBlack{0, 0, 0, 1};

}  // namespace

std::string TypingText(const TypingKeyboard& keyboard, std::string_view english) {
  static const std::map<std::string, std::string, std::less<>> table = {
      {"INPUT", "\u8f93\u5165"},
      {"HOME ROW PLAYS NOTES", "\u4e3b\u952e\u533a\u6f14\u594f\u97f3\u7b26"},
      {"sustain  tab", "\u5ef6\u97f3  Tab"},
      {"Octave", "\u516b\u5ea6"},
  };
  if (keyboard.language != "zh") return std::string(english);
  const auto found = table.find(english);
  // A text without an entry is drawn in English rather than left blank.
  return found == table.end() ? std::string(english) : found->second;
}

void DrawTypingWindow(const TypingKeyboard& keyboard, DrawContext& context, float width, float height,
                      const std::set<int>& notes, bool sustainActive, int middleC) {
  FillRect(context, 0, 0, width, height, kBackground);
  // The panel keeps 12 from the left, right and bottom edges and 20 from the top.
  FillRoundedRect(context, 12, 20, width - 24, height - 32, 10, kPanel);
  DrawText(context, TypingText(keyboard, "INPUT"), 24, 28, 100, 14, 9, kCaption, 0, 600);
  // The pedal shows by opacity alone; the green is the same in both states.
  FillRoundedRect(context, 24, 48, 100, 34, 7,
                  sustainActive ? Color{0.02f, 0.58f, 0.18f, 1} : Color{0.02f, 0.58f, 0.18f, 0.88f});
  DrawText(context, TypingText(keyboard, "sustain  tab"), 24, 57, 100, 16, 11, kDarkText, 1, 400);
  DrawText(context, TypingText(keyboard, "Octave") + " " + NoteName(keyboard.baseNote, false, true, middleC), 24, 97, 100,
           14, 10, kOctaveText, 1, 600);
  FillRoundedRect(context, 24, 116, 46, 28, 7, kOctaveKey);
  DrawText(context, "Z  \u2212", 24, 124, 46, 14, 11, kDarkText, 1, 600);
  FillRoundedRect(context, 78, 116, 46, 28, 7, kOctaveKey);
  DrawText(context, "+  X", 78, 124, 46, 14, 11, kDarkText, 1, 600);
  DrawText(context, TypingText(keyboard, "HOME ROW PLAYS NOTES"), 146, 28, 220, 14, 9, kCaption, 0, 600);

  const std::map<std::string, int>& offsets = LetterOffsets();
  // Goes by pitch, not by pressed key: a note in the set lights its key whichever source played
  // it. A legend without an offset stays unlit.
  auto lit = [&](const char* legend) {
    const auto found = offsets.find(legend);
    if (found == offsets.end()) return false;
    // Added in 64 bits because a base near INT_MAX would overflow int; the sum is checked against
    // INT_MAX before it is cast back.
    const long long note = static_cast<long long>(keyboard.baseNote) + found->second;  // any base from --base
    return note <= INT_MAX && notes.count(static_cast<int>(note)) != 0;
  };
  static const char* const kWhiteLegends[11] = {"a", "s", "d", "f", "g", "h", "j", "k", "l", ";", "'"};
  for (int i = 0; i < 11; ++i) {
    // Keys are 35 wide at a step of 38, leaving gaps of 3: the first starts at 146, the eleventh
    // at 526.
    const float x = 146.0f + 38.0f * static_cast<float>(i);
    FillRoundedRect(context, x, 48, 35, 102, 6, lit(kWhiteLegends[i]) ? kLit : kWhite);
    std::string legend(kWhiteLegends[i]);
    // The semicolon and the apostrophe have no capital and are drawn as they are.
    if (legend[0] >= 'a' && legend[0] <= 'z') legend[0] = static_cast<char>(legend[0] - 'a' + 'A');
    DrawText(context, legend, x + 6, 126, 26, 16, 13, kDarkText, 0, 400);
  }
  static const char* const kBlackLegends[7] = {"w", "e", "t", "y", "u", "o", "p"};
  for (const char* legend : kBlackLegends) {
    // at throws for a missing legend, so all seven must be in the offsets.
    const int offset = offsets.at(legend);
    // White key n starts at 146 + 38n, and 0.7 of a step lands 26.6 into its width of 35. With
    // WhiteKeysBelow at 1, x is 146 + 38 * 1.7 = 210.6. The black keys are drawn after the white
    // ones to lie on top of them.
    const float x = 146.0f + 38.0f * (static_cast<float>(WhiteKeysBelow(offset)) + 0.7f);
    FillRoundedRect(context, x, 48, 35, 52, 6, lit(legend) ? kLit : kBlack);
    DrawText(context, std::string(1, static_cast<char>(legend[0] - 'a' + 'A')), x, 80, 35, 16, 13, kWhite, 1, 600);
  }
}

}  // namespace veltrano
