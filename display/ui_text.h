// The text catalog: every text the program shows, keyed, in English and Chinese. The
// engine's names and inversions that are words (ChordWord) are shown through their rows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/chord_analysis.h"
#include "engine/key_context.h"

namespace veltrano {

enum class Text {
  // Main view and strip
  Sustain, Alternate, Recent, HintFirstStart, HintTypingKeys, HelpTitle, HelpBody, AccessibleTyping, AccessibleRecent, MenuCopy, MenuRecent, MenuNames, MenuNumerals, MenuDisplay, MenuSound, MenuAudioInput, MenuWebView, RoleRoot, RoleBass, RoleTone,
  // Header selectors and menus
  AllDevices, KeyAuto, KeyDetect, KeyDetected, KeyMajor, KeyMinor, DawStatusItem, DeviceInUse, RescanDevices, CopyChord, CopyNotes, CopyFailed, ClearRecentChords, MiddleCC3, MiddleCC4, SteadyNames, HarmonyOnly, KeepLastChord, NumeralFigures, StyleStandard, StyleLeadSheet, StyleJazz, NamesEnglish, NamesGerman, NamesSolfege, ConcertPitch, BbInstrument, EbInstrument, FInstrument, ThemeDesktop, ThemeLight, ThemeDark, WebView, WebViewInUse, Sound, SoundAllInputs, SoundUnavailable, InputGain0, InputGain6, InputGain12, InputGain24, GateOff, Gate60, Gate50, Gate40, BassFromLowest, ChordOnly, InputLevel,
  // What a screen reader finds
  AccessibleChord, AccessibleInput, AccessibleKey,
  // The virtual keyboard window
  TypingInput, TypingHomeRow, TypingSustain, TypingOctave,
  // The DAW playback status box
  DawTitle, DawReady, DawLoopbackFound, DawStarting,
  DawNeedsAlsaOrJack, DawComingToWindows,
  DawAlsaUnavailable, DawJackUnavailable, DawWindowsUnavailable, DawWindowsUseLoopback,
  DawAlsaStopped, DawJackStopped,
  DawFailed, DawSuffixLinux, DawSuffixWindows, DawLogs,
  // Tooltips of the icon buttons
  TipTyping, TipStrip, TipPin, TipLanguage, TipUpdate,
  // The update check ({} stands for the version)
  UpdateFailed, UpdateNewerTitle, UpdateNewerBody, UpdateRefused, UpdateCurrent,
  // Words the chord engine writes
  WordSingleNote, WordUnclassified, WordRootPosition, WordFirstInversion, WordSecondInversion, WordThirdInversion,
  WordAlternateBass, WordMajor, WordMinor, WordDiminished, WordAugmented, WordOverBass,
  WordMinorSecond, WordMajorSecond, WordMinorThird, WordMajorThird, WordPerfectFourth, WordTritone, WordMinorSixth,
  WordMajorSixth, WordMinorSeventh, WordMajorSeventh,
  // The chord as a screen reader speaks it
  SpokenNoNotes, SpokenNoteSharp, SpokenNoteFlat, SpokenNoteDoubleSharp, SpokenNoteDoubleFlat, SpokenSharp, SpokenFlat, SpokenMajor, SpokenMinor, SpokenDiminished, SpokenHalfDiminished, SpokenAugmented, SpokenSuspended, SpokenAdd, SpokenNo, SpokenOver, SpokenNumeral, SpokenOfTarget, SpokenOne, SpokenTwo, SpokenThree, SpokenFour, SpokenFive, SpokenSix, SpokenSeven, SpokenNine, SpokenEleven, SpokenThirteen, SpokenSecond, SpokenThird, SpokenFourth, SpokenFifth, SpokenSixth, SpokenSeventh, SpokenNinth, SpokenEleventh, SpokenThirteenth, SpokenComma, SpokenNotesList, SpokenNoneSounding, SpokenSustainOn, SpokenOn, SpokenOff,
  Count
};

struct TextRow {
  Text id;
  const char* english;
  const char* chinese;
};

// The languages of the program's words, and their ids ("en", "zh") where they are kept
// (the settings file, a plug-in's state, the web page).
enum class Language : std::uint8_t { English, Chinese };
std::string_view LanguageId(Language language);
std::optional<Language> LanguageFromId(std::string_view id);
// The other language: what the language button switches to.
inline Language OtherLanguage(Language language) {
  return language == Language::Chinese ? Language::English : Language::Chinese;
}

// The rows, one per Text value, in the order of the enumeration.
std::span<const TextRow> TextCatalog();
// The text in `language`.
std::string UiText(Language language, Text id);
// A name or inversion the engine wrote, in `language`: the catalog's text for its word,
// else the text as the engine wrote it.
std::string ShownWord(Language language, ChordWord word, std::string_view english);
// `text` with its "{}" replaced by `value`.
std::string FillText(std::string_view text, std::string_view value);
// A key's label: its tonic with music signs and the word for major or minor ("E\u266D
// major"); empty without a key.
std::string KeyLabelText(const KeyInfo* key, Language language, NoteNaming naming = NoteNaming::English);
// The key selector's label: "Key: Auto" translated, or the key's label.
// With `detect`: "Key: Detect" until a key is found, then "E minor (detected)".
std::string KeyButtonLabel(const KeyInfo* key, Language language, bool detect = false,
                           NoteNaming naming = NoteNaming::English);

}  // namespace veltrano
