// Typing keyboard window drawing, in DIP from the top-left corner.
#include "display/typing_view.h"

#include <climits>

#include "display/palette.h"
#include "display/ui_text.h"
#include "engine/note_names.h"
#include "engine/typing_layout.h"

namespace veltrano {

using namespace palette;

void DrawTypingWindow(const TypingView& view, DrawContext& context, float width, float height) {
  FillRect(context, 0, 0, width, height, TypingBackground);
  FillRoundedRect(context, 12, 20, width - 24, height - 32, 10, TypingPanel);
  DrawTextAt(context, UiText(view.language, Text::TypingInput), 24, 28, 100, 14, 9, TypingCaption, 0, 600);
  FillRoundedRect(context, 24, 48, 100, 34, 7, view.sustain ? TypingSustainOn : TypingSustainOff);
  DrawTextAt(context, UiText(view.language, Text::TypingSustain), 24, 57, 100, 16, 11, InkColor, 1, 400);
  DrawTextAt(context,
           UiText(view.language, Text::TypingOctave) + " " + NoteName(view.baseNote, false, true, view.middleC), 24,
           97, 100, 14, 10, TypingOctaveText, 1, 600);
  FillRoundedRect(context, 24, 116, 46, 28, 7, TypingOctaveKey);
  DrawTextAt(context, "Z  \u2212", 24, 124, 46, 14, 11, InkColor, 1, 600);
  FillRoundedRect(context, 78, 116, 46, 28, 7, TypingOctaveKey);
  DrawTextAt(context, "+  X", 78, 124, 46, 14, 11, InkColor, 1, 600);
  DrawTextAt(context, UiText(view.language, Text::TypingHomeRow), 146, 28, 220, 14, 9, TypingCaption, 0, 600);

  auto lit = [&](int offset) {
    const long long note = static_cast<long long>(view.baseNote) + offset;  // any base from --base
    return note <= INT_MAX && view.notes.count(static_cast<int>(note)) != 0;
  };
  // White caps left to right, then the black caps above them.
  int white = 0;
  for (const TypingKey& key : TypingKeys()) {
    if (IsBlackKey(key.offset)) continue;
    const float x = 146.0f + 38.0f * static_cast<float>(white++);
    FillRoundedRect(context, x, 48, 35, 102, 6, lit(key.offset) ? AccentColor : WhiteColor);
    std::string legend(key.legend);
    if (legend[0] >= 'a' && legend[0] <= 'z') legend[0] = static_cast<char>(legend[0] - 'a' + 'A');
    DrawTextAt(context, legend, x + 6, 126, 26, 16, 13, InkColor, 0, 400);
  }
  for (const TypingKey& key : TypingKeys()) {
    if (!IsBlackKey(key.offset)) continue;
    const float x = 146.0f + 38.0f * (static_cast<float>(WhiteKeysBelow(key.offset)) + 0.7f);
    FillRoundedRect(context, x, 48, 35, 52, 6, lit(key.offset) ? AccentColor : TypingBlackCap);
    DrawTextAt(context, std::string(1, static_cast<char>(key.legend[0] - 'a' + 'A')), x, 80, 35, 16, 13, WhiteColor, 1,
             600);
  }
}

}  // namespace veltrano
