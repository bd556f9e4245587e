// The dark palette keeps every contrast of the light one: text at least 4.5:1 against
// what it is drawn on, or, where the light palette has less, no less than it has.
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

TEST(Palette, TheDarkOneKeepsTheContrasts) {
  // Each text colour and what it is drawn on, as the views draw them.
  const struct {
    const char* what;
    Color Palette::*text;
    Color Palette::*ground;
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
      {"lit caps", &Palette::TypingKeyText, &Palette::AccentColor},
      {"black caps", &Palette::WhiteColor, &Palette::TypingBlackCap},
  };
  for (const auto& pair : pairs) {
    const double light = Contrast(palette::kLight.*pair.text, palette::kLight.*pair.ground);
    const double dark = Contrast(palette::kDark.*pair.text, palette::kDark.*pair.ground);
    EXPECT_GE(dark + 1e-9, std::min(4.5, light)) << pair.what << ": light " << light << ", dark " << dark;
  }
  // The staff's notes are dark on its paper in both; in the light palette the paper is the card.
  EXPECT_GE(Contrast(palette::kLight.StaffInk, palette::kLight.CardFill), 4.5);
  EXPECT_GT(Luminance(palette::kDark.InkColor), Luminance(palette::kDark.WindowBackground));
}

}  // namespace
}  // namespace veltrano
