// Choices: everything a user chooses that is kept between runs of the window, in one
// record. Each member is described once, in the table of choice fields (choices.cpp):
// its name in the settings file, how it is read and written there, and its menu entry;
// reading, writing, merging and the right-click menu all go through that table, so a new
// choice is a member here, one entry there and its use. Defaults are the members' own.
// The device and the windows' places are the windows' state, taken from them when the
// choices are kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display/ui_text.h"
#include "engine/key_context.h"
#include "engine/name_style.h"
#include "engine/transposition.h"

namespace veltrano {

// The palette a user chooses: the desktop's preference, or always light or dark.
enum class ThemeChoice : std::uint8_t { Desktop, Light, Dark };
std::string_view ThemeChoiceId(ThemeChoice choice);  // "desktop", "light", "dark"

struct Choices {
  Language language = Language::English;
  const KeyInfo* key = nullptr;  // looked up once, when it is chosen; null: Key: Auto
  bool detectKey = false;        // Key: Detect: the key comes from what is played
  std::string device;            // the chosen input's name; empty: All Devices
  bool pinned = false;
  int middleC = 3;               // the octave number of MIDI note 60: 3 or 4
  bool typingShown = false;
  bool steadyNames = false;      // a new set of notes names a chord once it has sounded 120 ms
  bool harmonyOnly = false;      // a tune moving over a held chord keeps the chord's name
  bool keepLastChord = false;    // the last chord stays, dimmed, after every note is released
  bool numeralFigures = false;   // numerals carry inversion figures (V6, V65)
  NameStyle names;               // the chord symbol style and the note names
  Transposition transposition = Transposition::Concert;  // names as a transposing instrument reads them
  ThemeChoice theme = ThemeChoice::Desktop;  // the palette: as the desktop prefers, light or dark
  bool webView = false;          // the chord served as a web page on 127.0.0.1
  int webViewPort = 7312;        // 1024 to 65535
  bool sound = false;            // the typed and clicked notes sound on a General MIDI piano
  bool soundAllInputs = false;   // and so do the MIDI inputs' notes
  std::string soundFont;         // the sound font file; empty: the installed one
  int inputGainDb = 0;           // a sound input's gain: 0, 6, 12 or 24
  int inputGateDb = -60;         // quieter is silence: -120 (off), -60, -50 or -40
  bool chordOnly = false;        // a sound input names the chord from its root, not its lowest note
  std::vector<std::string> recentChords;  // newest first, in Standard with English names
  bool hasPosition = false;
  int x = 0, y = 0;              // the main window's normal outer top-left, in screen pixels
  bool maximized = false;
  bool hasTypingPosition = false;
  int typingX = 0, typingY = 0;  // the virtual keyboard window's outer top-left
};

// The settings file's member for the key: a key's id, "" for Key: Auto, "detect" for Key: Detect.
inline constexpr const char* kKeyDetectSetting = "detect";
std::string KeySettingId(const Choices& choices);

}  // namespace veltrano
