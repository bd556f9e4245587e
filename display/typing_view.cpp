// Typing keyboard window drawing, in DIP from the top-left corner.
#include "display/typing_view.h"

#include <climits>

#include "display/palette.h"
#include "display/ui_text.h"
#include "engine/note_names.h"
#include "engine/typing_layout.h"

namespace veltrano {

using palette::Pal;

namespace {

// The caps: white ones 38 DIP apart from x 146, black ones over the gap after the white
// cap below them.
constexpr float kCapTop = 48, kCapWidth = 35, kWhiteCapHeight = 102, kBlackCapHeight = 52;
// The index counts white caps, not semitones: 0 starts at 146 and 1 at 184, which leaves a 3 DIP
// gap beside the 35 DIP cap.
float WhiteCapX(int index) { return 146.0f + 38.0f * static_cast<float>(index); }
// When WhiteKeysBelow gives 0, the cap runs from 172.6 to 207.6 and covers the gap between 181 and
// 184.
float BlackCapX(int offset) { return 146.0f + 38.0f * (static_cast<float>(WhiteKeysBelow(offset)) + 0.7f); }

}  // namespace

int TypingCapAt(float x, float y) {
  const auto inside = [&](float left, float height) {
    return x >= left && x < left + kCapWidth && y >= kCapTop && y < kCapTop + height;
  };
  // Black caps are tested first because they overlap the white ones: with a black cap at 172.6,
  // the point (175, 60) hits it, while (175, 120) lies below its bottom edge at 100 and falls
  // through to the white cap.
  for (const TypingKey& key : TypingKeys())
    if (IsBlackKey(key.offset) && inside(BlackCapX(key.offset), kBlackCapHeight)) return key.offset;
  int white = 0;
  for (const TypingKey& key : TypingKeys()) {
    if (IsBlackKey(key.offset)) continue;
    // The index advances for each white key tested, hit or not, which keeps it in step with the
    // drawing loop.
    if (inside(WhiteCapX(white++), kWhiteCapHeight)) return key.offset;
  }
  // Zero is a real offset, so a miss needs a value outside the layout; test for it before adding
  // the result to a base note.
  return INT_MIN;
}

std::string TypingOctaveName(int baseNote, NoteNaming naming, int middleC) {
  return NamedNote(NoteName(baseNote, false, false), naming) + std::to_string(OctaveNumber(baseNote, middleC));
}

void DrawTypingWindow(const TypingView& view, DrawContext& context, float width, float height) {
  context.theme = view.theme;
  FillRect(context, 0, 0, width, height, Pal(context).TypingBackground);
  FillRoundedRect(context, 12, 20, width - 24, height - 32, 10, Pal(context).TypingPanel);
  DrawTextAt(context, UiText(view.language, Text::TypingInput), 24, 28, 100, 14, 9, Pal(context).TypingCaption, 0, 600);
  FillRoundedRect(context, 24, 48, 100, 34, 7, view.sustain ? Pal(context).TypingSustainOn : Pal(context).TypingSustainOff);
  DrawTextAt(context, UiText(view.language, Text::TypingSustain), 24, 57, 100, 16, 11, Pal(context).TypingKeyText, 1, 400);
  DrawTextAt(context,
           UiText(view.language, Text::TypingOctave) + " " + TypingOctaveName(view.baseNote, view.naming, view.middleC), 24,
           97, 100, 14, 10, Pal(context).TypingOctaveText, 1, 600);
  FillRoundedRect(context, 24, 116, 46, 28, 7, Pal(context).TypingOctaveKey);
  DrawTextAt(context, "Z  \u2212", 24, 124, 46, 14, 11, Pal(context).TypingKeyText, 1, 600);
  FillRoundedRect(context, 78, 116, 46, 28, 7, Pal(context).TypingOctaveKey);
  DrawTextAt(context, "+  X", 78, 124, 46, 14, 11, Pal(context).TypingKeyText, 1, 600);
  DrawTextAt(context, UiText(view.language, Text::TypingHomeRow), 146, 28, 220, 14, 9, Pal(context).TypingCaption, 0, 600);

  auto lit = [&](int offset) {
    const long long note = static_cast<long long>(view.baseNote) + offset;  // any base from --base
    return note <= INT_MAX && view.notes.count(static_cast<int>(note)) != 0;
  };
  // White caps left to right, then the black caps above them.
  int white = 0;
  for (const TypingKey& key : TypingKeys()) {
    if (IsBlackKey(key.offset)) continue;
    const float x = WhiteCapX(white++);
    FillRoundedRect(context, x, kCapTop, kCapWidth, kWhiteCapHeight, 6, lit(key.offset) ? Pal(context).AccentColor : Pal(context).WhiteColor);
    std::string legend(key.legend);
    if (legend[0] >= 'a' && legend[0] <= 'z') legend[0] = static_cast<char>(legend[0] - 'a' + 'A');
    DrawTextAt(context, legend, x + 6, 126, 26, 16, 13, lit(key.offset) ? Pal(context).OnAccent : Pal(context).TypingKeyText, 0, 400);
  }
  for (const TypingKey& key : TypingKeys()) {
    if (!IsBlackKey(key.offset)) continue;
    const float x = BlackCapX(key.offset);
    FillRoundedRect(context, x, kCapTop, kCapWidth, kBlackCapHeight, 6, lit(key.offset) ? Pal(context).AccentColor : Pal(context).TypingBlackCap);
    DrawTextAt(context, std::string(1, static_cast<char>(key.legend[0] - 'a' + 'A')), x, 80, 35, 16, 13, lit(key.offset) ? Pal(context).OnAccent : Pal(context).WhiteColor, 1,
             600);
  }
}

}  // namespace veltrano
