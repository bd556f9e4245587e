// MainView: everything the main window shows and what a click on it can hit. It keeps
// no scene: Render draws the whole client area from these fields on every paint.
//
// Index: [View record] [Rendering] [Pieces shared with the strip view] [Hit tests]
#pragma once

#include <array>
#include <optional>
#include <span>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "display/draw_context.h"
#include "display/glyphs.h"
#include "engine/chord_analysis.h"
#include "veltrano/version.h"

namespace veltrano {

// [View record]
struct MainView {
  std::set<int> notes;
  bool sustain = false;
  std::string keyId;
  std::string language = "en";
  std::string versionText = kProgramVersion;
  std::string deviceLabel;  // the chosen input's name; empty for all devices
  bool pinned = false;
  bool strip = false;
  int middleC = 3;  // the octave number of MIDI note 60 in the labels: 3 or 4
  std::vector<std::string> recentChords;  // newest first
  float stripOffsetX = 0;
  float stripKeyboardScale = 1;
  float stripChordScale = 1;
  float stripChordWidth = 760;
  float stripToolbarX = 0;
  float stripLeftWidth = 300;
  float stripLeftWidthWide = 360;
  float stripHeight = 100;  // the strip's height at its last frame
  MusicGlyphSet glyphs;
  IconSet icons;  // built with the glyphs by EnsureResources
  bool resourcesBuilt = false;
  BitmapHandle staffImage;
  std::uint32_t staffImageGeneration = 0;
  BitmapHandle logoImage;
  std::uint32_t logoImageGeneration = 0;
};

// [Rendering]
void EnsureResources(MainView& view, DrawContext& context);
// Receives the lines that describe each paint (the program writes them to render.log).
using RenderLogSink = void (*)(std::string_view line);
// Draws the whole view; `log` (none: no lines) gets "Render entry", the strip flag and
// notes, then "  AnalyzeChord done", before anything is drawn.
void Render(MainView& view, DrawContext& context, float width, float height, RenderLogSink log = nullptr);

// [Pieces shared with the strip view]
// The device selector's label: the chosen input, or "All Devices" in the view's language.
std::string DeviceLabelText(const MainView& view);
bool CompactText(const MainView& view);
void DrawNoteChips(MainView& view, DrawContext& context, float ax, float ay, float aw, float ch,
                   const ChordResult& result);
void DrawChordTonesLine(MainView& view, DrawContext& context, float x, float y, float w, float h,
                        const ChordResult& result);
void DrawAlternatesLine(MainView& view, DrawContext& context, float x, float y, float w, float h,
                        const ChordResult& result);
void DrawKeyboard(DrawContext& context, float x, float y, float w, float h, const std::set<int>& notes,
                  int highlightPc, int middleC = 3);
// The chord-tones line as drawn: "R root   3 tone   5 tone"; the alternates line as drawn
// ("Alternate: ...", empty without alternates); the font sizes of both lines; the width
// of all note chips side by side.
std::string ChordTonesText(const MainView& view, const ChordResult& result);
std::string AlternatesLineText(const MainView& view, const ChordResult& result);
float ChordTonesLineSize(const MainView& view);
float AlternatesLineSize(const MainView& view);
float NoteChipsWidth(const MainView& view, const ChordResult& result);
// "Recent:  Cmaj  Am  F …": the recent chords, newest first, cut with an ellipsis to fit
// `width` at `size`; empty when not even the ellipsis fits.
std::string RecentChordsLine(const MainView& view, DrawContext& context, float width, float size);

// [Hit tests] (DIP)
// The buttons a click can hit. The drawing and the hit tests read the same rectangles.
enum class ViewButton { None, DeviceSelector, KeySelector, Typing, Strip, Pin, Language, Update };
struct ButtonRect {
  ViewButton button;
  float x, y, w, h;
};
// The main view's header buttons, left to right.
std::span<const ButtonRect> HeaderButtons();
const ButtonRect& HeaderButton(ViewButton button);
// The strip's four tool buttons (language, typing, strip, pin) as the last strip frame
// laid them out.
std::array<ButtonRect, 4> StripToolButtons(const MainView& view);
// The button under (x, y), edges included; None for none. The strip hits only its tool
// buttons, the main view only its header's.
ViewButton HitButton(const MainView& view, float x, float y);

}  // namespace veltrano
