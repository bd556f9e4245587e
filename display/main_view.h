// The main window's view: Render draws the whole client area from a frame (display/frame.h)
// on every paint and keeps no scene; the resources it draws with; where the buttons are.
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
#include "display/frame.h"
#include "display/glyphs.h"

namespace veltrano {

// [View record]
// What the views draw with, made once per drawing context: glyphs, icons, pictures.
struct ViewResources {
  MusicGlyphSet glyphs;
  IconSet icons;  // built with the glyphs by EnsureResources
  bool built = false;
  BitmapHandle staffImage;
  std::uint32_t staffImageGeneration = 0;
  BitmapHandle logoImage;
  std::uint32_t logoImageGeneration = 0;
};

// Where the last frame put what a click can hit: the app keeps it for the next click.
// The 88 keys' box (DIP) and the part of it that shows.
struct KeyboardBox {
  float x = 0, y = 0, w = 0, h = 0;
  float visibleX0 = -1e9f, visibleX1 = 1e9f;
};

struct ViewLayout {
  bool strip = false;
  float stripToolbarX = 0;
  float stripLeftWidth = 300;
  float stripHeight = 100;  // the strip's height at its last frame
  bool inHost = false;      // only the key and language buttons are there
  float headerShift = 0;    // how far right the header's buttons are (a plug-in view wider than 920 DIP)
  KeyboardBox keyboard;     // where the last frame drew the keys
  struct {
    float x = 0, y = 0, w = 0, h = 0;
  } chord;                  // where it names the chord
};

// [Rendering]
void EnsureResources(ViewResources& resources, DrawContext& context);
// Receives the lines that describe each paint, CR LF between them (the program writes
// them to render.log, one write per paint).
using RenderLogSink = void (*)(std::string_view lines);
// Draws the whole frame (the strip when the frame says so); `log` (none: no lines) gets
// "Render entry", the strip flag and notes, then "  AnalyzeChord done", once, before
// anything is drawn. Returns where the buttons went.
ViewLayout Render(const ViewFrame& frame, ViewResources& resources, DrawContext& context, float width, float height,
                  RenderLogSink log = nullptr);

// [Pieces shared with the strip view]
// With `compact`, the strip's smaller sizes.
void DrawNoteChips(const ViewFrame& frame, DrawContext& context, float ax, float ay, float aw, float ch, bool compact);
void DrawChordTonesLine(const ViewFrame& frame, DrawContext& context, float x, float y, float w, float h, bool compact);
void DrawAlternatesLine(const ViewFrame& frame, DrawContext& context, float x, float y, float w, float h, bool compact);
void DrawKeyboard(DrawContext& context, float x, float y, float w, float h, const std::set<int>& notes,
                  int highlightPc, int middleC = 3, NoteNaming naming = NoteNaming::English);
// The MIDI note of the key drawn under (x, y) by DrawKeyboard in `box` (a black key over
// the white ones), or -1 for none.
int KeyboardNoteAt(const KeyboardBox& box, float x, float y);
// The font sizes of the chord-tones and alternates lines; the width of all note chips
// side by side.
float ChordTonesLineSize(bool compact);
float AlternatesLineSize(bool compact);
float NoteChipsWidth(const ViewFrame& frame, bool compact);
// "Recent:  Cmaj  Am  F …": the recent chords, newest first, cut with an ellipsis to fit
// `width` at `size`; empty when not even the ellipsis fits.
std::string RecentChordsLine(const ViewFrame& frame, DrawContext& context, float width, float size);

// [Hit tests] (DIP)
// The buttons a click can hit. The drawing and the hit tests read the same rectangles.
struct ButtonRect {
  ViewButton button;
  float x, y, w, h;
};
// The main view's header buttons, left to right.
std::span<const ButtonRect> HeaderButtons();
const ButtonRect& HeaderButton(ViewButton button);
// The strip's four tool buttons (language, typing, strip, pin) as the last strip frame
// laid them out.
std::array<ButtonRect, 4> StripToolButtons(const ViewLayout& layout);
// The strip's key box (a KeySelector button) and, below it, its device box.
ButtonRect StripKeyBox(const ViewLayout& layout);
ButtonRect StripDeviceBox(const ViewLayout& layout);
// A sound input's level as a bar along the bottom of the device box `box` (60 dB of range,
// the last 6 dB before full scale in the accent colour); nothing without a sound input.
void DrawInputMeter(DrawContext& c, const ButtonRect& box, int levelDb);
// The buttons a click can press in this layout, in the order the keyboard's Tab visits
// them.
std::vector<ButtonRect> LayoutButtons(const ViewLayout& layout);
// The button under (x, y), edges included; None for none. The strip hits only its tool
// buttons, the main view only its header's; inside a host, only the key and language.
ViewButton HitButton(const ViewLayout& layout, float x, float y);

}  // namespace veltrano
