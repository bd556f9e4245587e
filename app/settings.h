// The settings kept between runs of the window: language, key, chosen device, pin, middle
// C, the typing window and its place, the recent chords and the main window's place
// (its normal rectangle's corner, and whether it is maximized). Stored as JSON in
// settings.json of the settings folder, written whole (a temporary file, then renamed)
// whenever one changes, read at start. A member that is missing, of the wrong type or out
// of range keeps its default; the command-line modes read none of this.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/name_style.h"
#include "engine/transposition.h"

namespace veltrano {

inline constexpr const char* kKeyDetectSetting = "detect";

// The palette a user chooses: the desktop's preference, or always light or dark.
enum class ThemeChoice : std::uint8_t { Desktop, Light, Dark };
std::string_view ThemeChoiceId(ThemeChoice choice);  // "desktop", "light", "dark"

struct Settings {
  std::string language = "en";
  std::string keyId;           // empty: Key: Auto; kKeyDetectSetting: Key: Detect
  std::string device;          // empty: All Devices
  bool pinned = false;
  int middleC = 3;
  bool typingShown = false;
  bool steadyNames = false;    // a new set of notes names a chord once it has sounded 120 ms
  bool keepLastChord = false;  // the last chord stays, dimmed, after every note is released
  bool numeralFigures = false;  // numerals carry inversion figures (V6, V65)
  NameStyle names;              // the chord symbol style and the note names
  Transposition transposition = Transposition::Concert;  // names as a transposing instrument reads them
  ThemeChoice theme = ThemeChoice::Desktop;  // the palette: as the desktop prefers, light or dark
  bool webView = false;        // the chord served as a web page on 127.0.0.1
  int webViewPort = 7312;      // 1024 to 65535
  bool sound = false;          // the typed and clicked notes sound on a General MIDI piano
  bool soundAllInputs = false; // and so do the MIDI inputs' notes
  std::string soundFont;       // the sound font file; empty: the installed one
  std::vector<std::string> recentChords;
  bool hasPosition = false;
  int x = 0, y = 0;            // the main window's normal outer top-left, in screen pixels
  bool maximized = false;
  bool hasTypingPosition = false;
  int typingX = 0, typingY = 0;  // the virtual keyboard window's outer top-left
};

// Reads settings.json's text; every member it cannot use is named in `problems`.
Settings ParseSettings(std::string_view text, std::vector<std::string>& problems);
std::string SettingsJson(const Settings& settings);

// The file in the settings folder; false (and defaults) when it is missing. `problems`
// as above, and when the file cannot be read or parsed.
bool LoadSettings(Settings& settings, std::vector<std::string>& problems);
// False when the folder or the file cannot be written (settings are then not kept). The
// file is written under a name of this process and renamed into place.
bool SaveSettings(const Settings& settings);
// What to write when this instance's settings went from `base` to `now` while the file
// holds `onDisk` (another instance may have written it): the members this instance
// changed, the file's for the rest.
Settings MergeSettings(const Settings& onDisk, const Settings& base, const Settings& now);

}  // namespace veltrano
