// ViewFrame: everything the main window or the strip shows, worked out once per change of
// the sounding notes, the key (resolved where it is chosen), the choices or the window's state.
// The views draw a frame and nothing else: no analysis, spelling or key lookup of their own.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "display/ui_text.h"
#include "display/theme.h"
#include "engine/chord_analysis.h"
#include "engine/key_context.h"
#include "engine/name_style.h"
#include "engine/transposition.h"
#include "veltrano/version.h"

namespace veltrano {

// A sounding note and its name as spelled for the chord and the key ("F#", "Bbb").
struct SpelledNote {
  int note = 0;
  std::string name;   // in English letters, as the staff places it
  std::string shown;  // in the player's note names ("H", "Sib")
};

// The buttons of the header and of the strip.
enum class ViewButton { None, DeviceSelector, KeySelector, Typing, Strip, Pin, Language, Update };

// What a frame is built from.
// No sound input is open: no meter.
inline constexpr int kNoInputLevel = -1000;

struct FrameInput {
  std::set<int> notes;
  std::optional<std::set<int>> named;  // the notes the chord is named from, when not all (Harmony only)
  bool sustain = false;
  const KeyInfo* key = nullptr;  // null: spelled from the chord alone
  bool keyDetected = false;      // the key is Key: Detect's (null: none found yet)
  Language language = Language::English;
  int middleC = 3;               // the octave number of MIDI note 60 in the labels: 3 or 4
  std::string deviceName;        // the chosen input; empty for all devices
  int inputLevelDb = kNoInputLevel;  // a sound input's level, whole dB of full scale
  bool pinned = false;
  bool strip = false;
  std::vector<std::string> recentChords;  // newest first
  bool inHost = false;  // drawn inside a host's plug-in window: no device, typing, strip, pin or update
  bool dimmed = false;  // the notes are the last chord's, kept after they ended
  Text hint = Text::HintFirstStart;  // said in the chord area while nothing sounds...
  bool showHint = false;             // ...when this is set (nothing played yet, a typing key pressed)
  bool figures = false;  // numerals with inversion figures (V65)
  NameStyle names;       // the chord symbol style and the note names
  Transposition transposition = Transposition::Concert;  // shown as written for that instrument
  Theme theme = Theme::Light;
  ViewButton focused = ViewButton::None;  // the button the keyboard is on
  bool operator==(const FrameInput&) const = default;
};

struct ViewFrame {
  // The window's state as shown.
  Language language = Language::English;
  int middleC = 3;
  NoteNaming noteNaming = NoteNaming::English;
  Theme theme = Theme::Light;
  bool pinned = false;
  bool strip = false;
  bool inHost = false;
  bool dimmed = false;  // the chord is the last one, kept after its notes ended
  ViewButton focused = ViewButton::None;
  std::string versionText = kProgramVersion;
  std::string deviceText;     // the device selector: the input's name or "All Devices"
  int inputLevelDb = kNoInputLevel;  // the meter under it, while a sound input is open
  std::string keyButtonText;  // the key selector: "Key: Auto" or the key's label
  std::string keyButtonShort;  // the same where the label does not fit: "G \u2713" for "G major (detected)"
  std::vector<std::string> recentChords;
  std::string hint;  // how to play, in the chord area while nothing sounds; empty: none
  // The music.
  std::set<int> notes;                 // as they sound (the keyboard lights these)
  std::string transposeMark;           // "B\u266D" when the names are a transposing instrument's
  bool sustain = false;
  const KeyInfo* key = nullptr;        // the key the names are spelled in (as written)
  std::optional<ChordResult> chord;    // of the notes as written; empty without notes
  std::string rootName;                // the root as spelled in the key
  std::vector<SpelledNote> spelled;    // every sounding note with its name, lowest first
  std::string symbol;                  // spelled for the key, in the player's style; empty without notes
  std::string standardSymbol;          // the same in Standard with English names (kept for the recent chords)
  std::string numeral;                 // the Roman numeral in the key; often empty
  std::string nameLine;                // "Major  Root position", in the language
  std::string tonesLine;               // "R root   3 tone   5 tone"
  std::string alternatesLine;          // "Alternate: ..."; empty without other names
  int highlightPc = -1;                // the root's pitch class on the keyboard (as it sounds); -1 for none
  bool HasChord() const { return chord.has_value(); }
};

ViewFrame BuildFrame(const FrameInput& input);
// The frame of `input` from the frame `previous` built from `before`: when only the
// window's state changed (its buttons, theme, device, recent chords), the music is
// taken over as it was, with no new analysis.
ViewFrame NextFrame(const ViewFrame& previous, const FrameInput& before, const FrameInput& input);
// The chord tones in the order they sound (the bass first), the tones that do not sound
// last: "R root   3 tone   5 tone".
std::string ChordTonesLine(const ChordResult& chord, const std::set<int>& notes, Language language);
// The chord symbol of a named chord in the frame, in Standard with English names; empty
// for none, a single note or an unclassified set.
std::string NamedSymbol(const ViewFrame& frame);

}  // namespace veltrano
