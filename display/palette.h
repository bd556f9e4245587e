// The colours of the main view, the staff, the strip view and the virtual keyboard window,
// by their names: the light palette (the design's), a dark one that keeps its contrasts,
// and two of high contrast.
#pragma once

#include <cstdint>

#include "display/draw_context.h"

namespace veltrano::palette {

struct Palette {
  Color InkColor;
  Color MutedColor;
  Color AccentColor;
  Color WhiteColor;
  Color SustainOnColor;
  Color WindowBackground;
  Color HeaderBar;
  Color HeaderButtonFill;
  Color HeaderButtonBorder;
  Color HeaderText;
  Color MakerLine;
  Color VersionText;
  Color CardFill;
  Color CardBorder;
  Color PlainChipFill;
  Color AlternatesText;
  Color KeyboardTopRule;
  Color KeySeparator;
  Color PressedWhiteKey;
  Color BlackKey;
  Color PressedBlackKey;
  Color StripBackground;
  Color StripSeparator;
  Color StripMuted;
  Color StripSymbol;
  Color StripCardFill;
  Color StripCardBorder;
  Color StripToolFill;
  Color StripToolBorder;
  Color StripToolText;
  Color TypingBackground;
  Color TypingPanel;
  Color TypingCaption;
  Color TypingSustainOn;
  Color TypingSustainOff;
  Color TypingOctaveText;
  Color TypingOctaveKey;
  Color TypingBlackCap;
  Color WhiteKey;  // the white keys of the keyboards
  Color KeyLabel;  // the octave labels on the white keys
  Color PressedKeyLabel;  // an octave label on a white key that sounds (not the root)
  Color StaffInk;  // notes and signs on the staff
  Color StaffPaper;  // the staff's paper (the staff picture is drawn in dark ink)
  Color TypingKeyText;  // text on the virtual keyboard's caps and buttons
  Color FocusRing;  // around the button the keyboard is on (the header and strip are dark)
  Color OnAccent;  // text on the accent colour (the root's chip, a lit key cap)
  Color RootKey;  // the root's key on the keyboards, and the octave label on it in white
  bool staffOnPaper;  // the staff gets a paper of its own inside its card
};

inline constexpr Palette kLight{
    .InkColor = {0.12f, 0.12f, 0.11f, 1},
    .MutedColor = {0.42f, 0.41f, 0.38f, 1},
    .AccentColor = {0.80f, 0.20f, 0.14f, 1},
    .WhiteColor = {1, 1, 1, 1},
    .SustainOnColor = {0.10f, 0.55f, 0.22f, 1},
    .WindowBackground = {0.975f, 0.975f, 0.975f, 1},
    .HeaderBar = {0.105f, 0.105f, 0.105f, 1},
    .HeaderButtonFill = {0.16f, 0.16f, 0.17f, 1},
    .HeaderButtonBorder = {0.33f, 0.33f, 0.35f, 1},
    .HeaderText = {0.82f, 0.82f, 0.82f, 1},
    .MakerLine = {0.60f, 0.60f, 0.60f, 1},
    .VersionText = {0.53f, 0.53f, 0.53f, 1},
    .CardFill = {0.995f, 0.995f, 0.995f, 1},
    .CardBorder = {0.88f, 0.88f, 0.88f, 1},
    .PlainChipFill = {0.93f, 0.93f, 0.93f, 1},
    .AlternatesText = {0.45f, 0.45f, 0.45f, 1},
    .KeyboardTopRule = {0.62f, 0.62f, 0.62f, 1},
    .KeySeparator = {0.7f, 0.7f, 0.7f, 1},
    .PressedWhiteKey = {0.55f, 0.55f, 0.55f, 1},
    .BlackKey = {0.13f, 0.13f, 0.13f, 1},
    .PressedBlackKey = {0.45f, 0.45f, 0.45f, 1},
    .StripBackground = {0.055f, 0.065f, 0.085f, 1},
    .StripSeparator = {1, 1, 1, 0.13f},
    .StripMuted = {0.56f, 0.61f, 0.70f, 1},
    .StripSymbol = {0.94f, 0.94f, 0.94f, 1},
    .StripCardFill = {0.985f, 0.985f, 0.985f, 1},
    .StripCardBorder = {1, 1, 1, 0.12f},
    .StripToolFill = {0.16f, 0.16f, 0.17f, 1},
    .StripToolBorder = {0.33f, 0.33f, 0.35f, 1},
    .StripToolText = {0.85f, 0.85f, 0.85f, 1},
    .TypingBackground = {0.155f, 0.155f, 0.155f, 1},
    .TypingPanel = {0.125f, 0.125f, 0.125f, 1},
    .TypingCaption = {0.6f, 0.6f, 0.6f, 1},
    .TypingSustainOn = {0.10f, 0.64f, 0.24f, 1},
    .TypingSustainOff = {0.10f, 0.64f, 0.24f, 0.88f},
    .TypingOctaveText = {0.78f, 0.78f, 0.78f, 1},
    .TypingOctaveKey = {0.78f, 0.56f, 0.02f, 1},
    .TypingBlackCap = {0, 0, 0, 1},
    .WhiteKey = {1, 1, 1, 1},
    .KeyLabel = {0.42f, 0.41f, 0.38f, 1},
    .PressedKeyLabel = {0.12f, 0.12f, 0.11f, 1},
    .StaffInk = {0.12f, 0.12f, 0.11f, 1},
    .StaffPaper = {0.995f, 0.995f, 0.995f, 1},
    .TypingKeyText = {0.12f, 0.12f, 0.11f, 1},
    .FocusRing = {0.45f, 0.72f, 1.0f, 1},
    .OnAccent = {1, 1, 1, 1},
    .RootKey = {0.80f, 0.20f, 0.14f, 1},
    .staffOnPaper = false,
};

// The dark palette: the light one with the colours that change (the header, the strip's
// tools and the virtual keyboard's keys stay as they are).
inline constexpr Palette kDark = [] {
  Palette p = kLight;
  p.InkColor = Color{0.92f, 0.92f, 0.91f, 1};
  p.MutedColor = Color{0.66f, 0.66f, 0.64f, 1};
  p.WindowBackground = Color{0.085f, 0.09f, 0.10f, 1};
  p.CardFill = Color{0.135f, 0.14f, 0.15f, 1};
  p.CardBorder = Color{0.25f, 0.26f, 0.28f, 1};
  p.PlainChipFill = Color{0.22f, 0.23f, 0.25f, 1};
  p.AlternatesText = Color{0.62f, 0.62f, 0.61f, 1};
  p.KeyboardTopRule = Color{0.30f, 0.30f, 0.32f, 1};
  p.KeySeparator = Color{0.36f, 0.36f, 0.37f, 1};
  p.PressedWhiteKey = Color{0.42f, 0.42f, 0.42f, 1};
  p.BlackKey = Color{0.07f, 0.07f, 0.08f, 1};
  p.PressedBlackKey = Color{0.42f, 0.42f, 0.42f, 1};
  p.StripBackground = Color{0.03f, 0.035f, 0.045f, 1};
  p.StripCardFill = Color{0.86f, 0.86f, 0.84f, 1};
  p.TypingBackground = Color{0.085f, 0.09f, 0.10f, 1};
  p.TypingPanel = Color{0.06f, 0.065f, 0.075f, 1};
  p.WhiteKey = Color{0.88f, 0.88f, 0.87f, 1};
  p.KeyLabel = Color{0.24f, 0.24f, 0.24f, 1};
  p.PressedKeyLabel = Color{1, 1, 1, 1};
  p.StaffPaper = Color{0.86f, 0.86f, 0.84f, 1};
  p.staffOnPaper = true;
  return p;
}();

// High contrast, light on black: white text and lines, yellow for what stands out (the
// root's chip, the pin, lit caps, the focus), the keyboards' keys white and black with the
// sounding ones in colours that stand out from both (3:1 against white and black alike).
inline constexpr Palette kHighContrastDark = [] {
  constexpr Color black{0, 0, 0, 1}, white{1, 1, 1, 1}, yellow{1, 1, 0, 1};
  Palette p = kLight;
  p.InkColor = p.MutedColor = p.AlternatesText = p.HeaderText = p.MakerLine = p.VersionText = white;
  p.AccentColor = p.FocusRing = p.TypingOctaveKey = yellow;
  p.OnAccent = black;
  p.SustainOnColor = p.TypingSustainOn = Color{0.2f, 1, 0.2f, 1};
  p.TypingSustainOff = Color{0.2f, 1, 0.2f, 0.88f};
  p.WindowBackground = p.HeaderBar = p.HeaderButtonFill = p.CardFill = p.PlainChipFill = black;
  p.HeaderButtonBorder = p.CardBorder = p.KeyboardTopRule = white;
  p.StripBackground = p.StripToolFill = p.TypingBackground = p.TypingPanel = p.TypingBlackCap = black;
  p.StripSeparator = p.StripCardBorder = p.StripToolBorder = white;
  p.StripMuted = p.StripSymbol = p.StripToolText = p.TypingCaption = p.TypingOctaveText = white;
  p.WhiteKey = p.StripCardFill = p.StaffPaper = white;
  p.BlackKey = p.KeySeparator = p.KeyLabel = p.StaffInk = p.TypingKeyText = black;
  p.PressedWhiteKey = Color{0, 0, 0.8f, 1};
  p.PressedKeyLabel = white;
  p.PressedBlackKey = Color{0.1f, 0.55f, 1, 1};
  p.RootKey = Color{0.8f, 0, 0, 1};
  p.staffOnPaper = true;
  return p;
}();

// High contrast, black on white: black text and lines, dark blue for what stands out; the
// header, the strip and the virtual keyboard stay light on black, as in the other palettes.
inline constexpr Palette kHighContrastLight = [] {
  constexpr Color black{0, 0, 0, 1}, white{1, 1, 1, 1}, blue{0, 0, 0.6f, 1};
  Palette p = kHighContrastDark;
  p.InkColor = p.MutedColor = p.AlternatesText = black;
  p.AccentColor = blue;
  p.OnAccent = white;
  p.SustainOnColor = Color{0, 0.5f, 0, 1};
  p.WindowBackground = p.CardFill = p.PlainChipFill = white;
  p.CardBorder = p.KeyboardTopRule = black;
  p.staffOnPaper = false;
  return p;
}();

// The palette a context draws with.
inline const Palette& Pal(const DrawContext& context) {
  switch (context.theme) {
    case Theme::Dark: return kDark;
    case Theme::HighContrastDark: return kHighContrastDark;
    case Theme::HighContrastLight: return kHighContrastLight;
    case Theme::Light: break;
  }
  return kLight;
}

}  // namespace veltrano::palette
