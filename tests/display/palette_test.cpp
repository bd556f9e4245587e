// Every pair of colours the views draw one on the other, in every palette, as WCAG asks:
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
      {"root chip text", &Palette::OnAccent, &Palette::AccentColor},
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
      {"lit caps", &Palette::OnAccent, &Palette::AccentColor},
      {"black caps", &Palette::WhiteColor, &Palette::TypingBlackCap},
      {"octave labels on a sounding key", &Palette::PressedKeyLabel, &Palette::PressedWhiteKey},
      {"octave labels on the root", &Palette::WhiteColor, &Palette::RootKey},
      {"a sounding white key", &Palette::PressedWhiteKey, &Palette::WhiteKey, 3},
      {"the root on a white key", &Palette::RootKey, &Palette::WhiteKey, 3},
      {"a sounding black key", &Palette::PressedBlackKey, &Palette::BlackKey, 3},
      {"the root on a black key", &Palette::RootKey, &Palette::BlackKey, 3},
      {"a sounding black key among the white", &Palette::PressedBlackKey, &Palette::WhiteKey, 3},
      {"the pedal's dot, down", &Palette::SustainOnColor, &Palette::WindowBackground, 3},
      {"the pedal's dot, up", &Palette::MutedColor, &Palette::WindowBackground, 3},
      {"the strip's pedal dot, down", &Palette::SustainOnColor, &Palette::StripBackground, 3},
      {"the focus ring on the header", &Palette::FocusRing, &Palette::HeaderBar, 3},
      {"the focus ring on the strip", &Palette::FocusRing, &Palette::StripBackground, 3},
  };
  const struct {
    const char* name;
    const Palette& palette;
  } palettes[] = {{"light", palette::kLight},
                  {"dark", palette::kDark},
                  {"high contrast", palette::kHighContrastDark},
                  {"high contrast light", palette::kHighContrastLight}};
  for (const auto& pair : pairs)
    for (const auto& p : palettes) {
      const double contrast = Contrast(p.palette.*pair.text, p.palette.*pair.ground);
      EXPECT_GE(contrast + 1e-9, pair.needs) << pair.what << " (" << p.name << "): " << contrast;
    }
  // The staff's notes are dark on its paper in both; in the light palette the paper is the card.
  EXPECT_GE(Contrast(palette::kLight.StaffInk, palette::kLight.CardFill), 4.5);
  EXPECT_GT(Luminance(palette::kDark.InkColor), Luminance(palette::kDark.WindowBackground));
}

// High contrast as the desktop's: text at 7:1 or more on the window, and the light-on-dark
// palette in black, white and yellow but for the keys that sound.
TEST(Palette, HighContrastIsBlackWhiteAndYellow) {
  for (const Palette* p : {&palette::kHighContrastDark, &palette::kHighContrastLight}) {
    EXPECT_GE(Contrast(p->InkColor, p->WindowBackground), 7.0);
    EXPECT_GE(Contrast(p->MutedColor, p->WindowBackground), 7.0);
    EXPECT_GE(Contrast(p->HeaderText, p->HeaderBar), 7.0);
  }
  const auto plain = [](Color c) {
    const auto level = [](float v) { return v == 0.0f || v == 1.0f; };
    return level(c.r) && level(c.g) && level(c.b) && (c.r == c.g || (c.r == 1 && c.g == 1 && c.b == 0));
  };
  const Palette& p = palette::kHighContrastDark;
  for (Color c : {p.InkColor, p.MutedColor, p.AccentColor, p.WindowBackground, p.HeaderBar, p.HeaderText, p.CardFill,
                  p.CardBorder, p.PlainChipFill, p.WhiteKey, p.BlackKey, p.StaffInk, p.StaffPaper, p.StripBackground,
                  p.StripSymbol, p.FocusRing, p.OnAccent, p.TypingPanel, p.TypingCaption})
    EXPECT_TRUE(plain(c)) << c.r << " " << c.g << " " << c.b;
}

}  // namespace
}  // namespace veltrano
