// Every pair of colours the views draw one on the other, in both palettes, as WCAG asks:
// text at least 4.5:1 against what it is drawn on, marks (keys that sound, the pedal's
// dot) at least 3:1 against what they stand out from.
#include "display/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace veltrano {
namespace {

using palette::Palette;

double Luminance(Color c) {
  const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double Contrast(Color a, Color b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(Palette, EveryPairMeetsTheContrastItNeeds) {
  // Each colour and what it is drawn on, as the views draw them; 3:1 for marks.
  const struct {
    const char* what;
    Color Palette::*text;
    Color Palette::*ground;
    double needs = 4.5;
  } pairs[] = {
      {"symbol and sustain label", &Palette::InkColor, &Palette::WindowBackground},
      {"chip text", &Palette::InkColor, &Palette::PlainChipFill},
      {"root chip text", &Palette::WhiteColor, &Palette::AccentColor},
      {"name, tones, numeral, recent", &Palette::MutedColor, &Palette::WindowBackground},
      {"instrument mark", &Palette::MutedColor, &Palette::PlainChipFill},
      {"alternates", &Palette::AlternatesText, &Palette::WindowBackground},
      {"octave labels", &Palette::KeyLabel, &Palette::WhiteKey},
      {"notes on the staff", &Palette::StaffInk, &Palette::StaffPaper},
      {"header buttons", &Palette::HeaderText, &Palette::HeaderButtonFill},
      {"title", &Palette::WhiteColor, &Palette::HeaderBar},
      {"maker line", &Palette::MakerLine, &Palette::HeaderBar},
      {"version", &Palette::VersionText, &Palette::HeaderBar},
      {"strip symbol", &Palette::StripSymbol, &Palette::StripBackground},
      {"strip lines", &Palette::StripMuted, &Palette::StripBackground},
      {"strip tools", &Palette::StripToolText, &Palette::StripToolFill},
      {"strip staff", &Palette::StaffInk, &Palette::StripCardFill},
      {"virtual keyboard captions", &Palette::TypingCaption, &Palette::TypingPanel},
      {"virtual keyboard octave", &Palette::TypingOctaveText, &Palette::TypingPanel},
      {"sustain button", &Palette::TypingKeyText, &Palette::TypingSustainOn},
      {"octave buttons", &Palette::TypingKeyText, &Palette::TypingOctaveKey},
      {"white caps", &Palette::TypingKeyText, &Palette::WhiteColor},
      {"lit caps", &Palette::WhiteColor, &Palette::AccentColor},
      {"black caps", &Palette::WhiteColor, &Palette::TypingBlackCap},
      {"octave labels on a sounding key", &Palette::PressedKeyLabel, &Palette::PressedWhiteKey},
      {"octave labels on the root", &Palette::WhiteColor, &Palette::AccentColor},
      {"a sounding white key", &Palette::PressedWhiteKey, &Palette::WhiteKey, 3},
      {"the root on a white key", &Palette::AccentColor, &Palette::WhiteKey, 3},
      {"a sounding black key", &Palette::PressedBlackKey, &Palette::BlackKey, 3},
      {"the root on a black key", &Palette::AccentColor, &Palette::BlackKey, 3},
      {"a sounding black key among the white", &Palette::PressedBlackKey, &Palette::WhiteKey, 3},
      {"the pedal's dot, down", &Palette::SustainOnColor, &Palette::WindowBackground, 3},
      {"the pedal's dot, up", &Palette::MutedColor, &Palette::WindowBackground, 3},
      {"the strip's pedal dot, down", &Palette::SustainOnColor, &Palette::StripBackground, 3},
      {"the focus ring on the header", &Palette::FocusRing, &Palette::HeaderBar, 3},
      {"the focus ring on the strip", &Palette::FocusRing, &Palette::StripBackground, 3},
  };
  for (const auto& pair : pairs) {
    const double light = Contrast(palette::kLight.*pair.text, palette::kLight.*pair.ground);
    const double dark = Contrast(palette::kDark.*pair.text, palette::kDark.*pair.ground);
    EXPECT_GE(light + 1e-9, pair.needs) << pair.what << " (light): " << light;
    EXPECT_GE(dark + 1e-9, pair.needs) << pair.what << " (dark): " << dark;
  }
  // The staff's notes are dark on its paper in both; in the light palette the paper is the card.
  EXPECT_GE(Contrast(palette::kLight.StaffInk, palette::kLight.CardFill), 4.5);
  EXPECT_GT(Luminance(palette::kDark.InkColor), Luminance(palette::kDark.WindowBackground));
}

}  // namespace
}  // namespace veltrano
