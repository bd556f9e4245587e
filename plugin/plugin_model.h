// What the plug-in knows beyond its notes: its saved settings, the chord facts its output
// parameters report, and its view (the program's main view or strip, drawn into memory).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display/draw_context.h"
#include "display/main_view.h"
#include "plugin/note_tracker.h"

namespace veltrano {

// [Settings] Saved with the host's project as text values under these keys.
inline constexpr const char* kStateKey = "key";            // a key id ("F", "C#m"); empty for Auto
inline constexpr const char* kStateLanguage = "language";  // "en" or "zh"
inline constexpr const char* kStateMiddleC = "middle-c";   // "C3" or "C4"
inline constexpr const char* kStateSize = "size";          // "920x520": the view's size in DIP
inline constexpr std::array<const char*, 4> kStateKeys = {kStateKey, kStateLanguage, kStateMiddleC, kStateSize};

inline constexpr int kViewMinWidth = 320, kViewMinHeight = 72, kViewMaxWidth = 3840, kViewMaxHeight = 2160;
inline constexpr int kViewDefaultWidth = 920, kViewDefaultHeight = 520;

struct PluginSettings {
  const KeyInfo* key = nullptr;
  Language language = Language::English;
  int middleC = 3;
  int width = kViewDefaultWidth, height = kViewDefaultHeight;
};

// Reads one saved value; false (and the setting unchanged) for an unknown key or a value
// that cannot be read.
bool ReadSetting(PluginSettings& settings, std::string_view key, std::string_view value);
// The saved text of one setting; empty for an unknown key.
std::string SettingText(const PluginSettings& settings, std::string_view key);
// The default text of one setting.
std::string DefaultSettingText(std::string_view key);

// [Chord facts] What the output parameters say about the sounding chord.
struct ChordFacts {
  int root = -1;       // pitch class; -1: no chord with a root (no notes, one note, unclassified)
  int bass = -1;       // pitch class of the lowest note; -1 without notes
  int quality = -1;    // the dictionary row of the chord's name; kOtherQuality for another name
  int inversion = -1;  // 0 root position .. 3 third inversion, 4 another bass; -1 none
  int noteCount = 0;
};
inline constexpr int kOtherQuality = 52;
// The quality names in parameter order (the dictionary's, then "Other").
const std::vector<std::string>& QualityNames();

// Every answer worked out ahead, for each pitch-class set and bass: looking one up is what
// the audio thread may do (no analysis there).
class ChordFactsTable {
 public:
  ChordFactsTable();
  ChordFacts Lookup(const NoteMask& notes) const;

 private:
  struct Entry {
    std::int8_t root, quality, inversion;
  };
  std::vector<Entry> entries_;  // [pitch classes * 12 + bass]
};
// The table, made on first use (not on the audio thread: the plug-in asks for it when made).
const ChordFactsTable& SharedChordFactsTable();

// [View] The program's main view, or its strip below kStripBelow DIP high, in memory.
inline constexpr int kStripBelow = 300;
class PluginView {
 public:
  // Draws the notes at the window's size in pixels and the host's scale; false when the
  // picture cannot be made.
  // `named`: the notes the chord is named from (Harmony only's held chord), else `notes`.
  bool Draw(const NoteMask& notes, const NoteMask& named, bool sustain, const PluginSettings& settings, int pixelWidth,
            int pixelHeight, double hostScale);
  // Lends the last picture (premultiplied BGRA, top row first).
  bool WithPixels(void (*use)(int width, int height, unsigned stride, const void* pixels, void* user), void* user);
  // A click at (x, y) in pixels: the key button steps to the next key (`back`: the one
  // before), the language button switches the language (with `alternate`, middle C).
  // True when a setting changed.
  bool Click(PluginSettings& settings, float x, float y, bool back, bool alternate) const;
  // The draw scale of the last picture (pixels per DIP).
  float Scale() const { return scale_; }

 private:
  DrawContext context_;
  ViewResources resources_;
  ViewLayout layout_;
  float scale_ = 1;
};

// The key after (step 1) or before (step -1) `key` in the key menu's order, Auto included.
const KeyInfo* StepKey(const KeyInfo* key, int step);

}  // namespace veltrano
