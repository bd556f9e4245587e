// The colours of the main view, the staff, the strip view and the virtual keyboard window,
// by their names.
#pragma once

#include "display/draw_context.h"

namespace veltrano::palette {

inline constexpr Color InkColor{0.12f, 0.12f, 0.11f, 1};
inline constexpr Color MutedColor{0.42f, 0.41f, 0.38f, 1};
inline constexpr Color AccentColor{0.86f, 0.24f, 0.17f, 1};
inline constexpr Color WhiteColor{1, 1, 1, 1};
inline constexpr Color SustainOnColor{0.22f, 0.78f, 0.35f, 1};
inline constexpr Color WindowBackground{0.975f, 0.975f, 0.975f, 1};
inline constexpr Color HeaderBar{0.105f, 0.105f, 0.105f, 1};
inline constexpr Color HeaderButtonFill{0.16f, 0.16f, 0.17f, 1};
inline constexpr Color HeaderButtonBorder{0.33f, 0.33f, 0.35f, 1};
inline constexpr Color HeaderText{0.82f, 0.82f, 0.82f, 1};
inline constexpr Color MakerLine{0.41f, 0.41f, 0.41f, 1};
inline constexpr Color VersionText{0.27f, 0.27f, 0.27f, 1};
inline constexpr Color CardFill{0.995f, 0.995f, 0.995f, 1};
inline constexpr Color CardBorder{0.88f, 0.88f, 0.88f, 1};
inline constexpr Color PlainChipFill{0.93f, 0.93f, 0.93f, 1};
inline constexpr Color AlternatesText{0.48f, 0.48f, 0.48f, 1};
inline constexpr Color KeyboardTopRule{0.62f, 0.62f, 0.62f, 1};
inline constexpr Color KeySeparator{0.7f, 0.7f, 0.7f, 1};
inline constexpr Color PressedWhiteKey{0.66f, 0.66f, 0.66f, 1};
inline constexpr Color BlackKey{0.24f, 0.24f, 0.24f, 1};
inline constexpr Color PressedBlackKey{0.42f, 0.42f, 0.42f, 1};

// Strip view.
inline constexpr Color StripBackground{0.055f, 0.065f, 0.085f, 1};
inline constexpr Color StripSeparator{1, 1, 1, 0.13f};
inline constexpr Color StripMuted{0.56f, 0.61f, 0.70f, 1};
inline constexpr Color StripSymbol{0.94f, 0.94f, 0.94f, 1};
inline constexpr Color StripCardFill{0.985f, 0.985f, 0.985f, 1};
inline constexpr Color StripCardBorder{1, 1, 1, 0.12f};
inline constexpr Color StripToolFill{0.16f, 0.16f, 0.17f, 1};
inline constexpr Color StripToolBorder{0.33f, 0.33f, 0.35f, 1};
inline constexpr Color StripToolText{0.85f, 0.85f, 0.85f, 1};

// Virtual keyboard window.
inline constexpr Color TypingBackground{0.155f, 0.155f, 0.155f, 1};
inline constexpr Color TypingPanel{0.125f, 0.125f, 0.125f, 1};
inline constexpr Color TypingCaption{0.6f, 0.6f, 0.6f, 1};
inline constexpr Color TypingSustainOn{0.02f, 0.58f, 0.18f, 1};
inline constexpr Color TypingSustainOff{0.02f, 0.58f, 0.18f, 0.88f};
inline constexpr Color TypingOctaveText{0.78f, 0.78f, 0.78f, 1};
inline constexpr Color TypingOctaveKey{0.78f, 0.56f, 0.02f, 1};
inline constexpr Color TypingBlackCap{0, 0, 0, 1};

}  // namespace veltrano::palette
