// Copying the chord and its notes, the recent chords, and the right-click menu that
// offers them with the middle-C choice.
#include <algorithm>
#include <chrono>

#include "app/app_state.h"
#include "display/ui_text.h"
#include "engine/note_names.h"

namespace veltrano {
namespace {

constexpr std::chrono::milliseconds kRecentAfter{150};  // shorter chords are passing ones
constexpr size_t kRecentChords = 8;

enum MenuId {
  kCopyChord = 1, kCopyNotes, kClearRecent, kMiddleC3, kMiddleC4, kSteadyNames, kKeepLastChord, kNumeralFigures,
  kStyleFirst, kStyleLast = kStyleFirst + 2, kNamesFirst, kNamesLast = kNamesFirst + 2, kTransposeFirst,
  kTransposeLast = kTransposeFirst + 3, kThemeFirst, kThemeLast = kThemeFirst + 2,
  kWebView, kSound, kSoundAllInputs,
  kRecentFirst = 100
};

void Copy(AppState& app, const std::string& text) {
  if (!text.empty()) platform::SetClipboardText(app.mainWindow, text);
}

}  // namespace

std::string WithMusicSigns(std::string_view symbol) {
  std::string text;
  for (char c : symbol) {
    if (c == '#') text += "\u266f";
    else if (c == 'b') text += "\u266d";  // chord words (maj, sus, add, dim, aug, no) have no b
    else text += c;
  }
  return text;
}

std::string SoundingNoteNames(const ViewFrame& frame) {
  std::string names;
  for (const SpelledNote& n : frame.spelled) {
    // The octave of the letter: B#2 and Cb3 sound as C3 and B2.
    const int natural = n.note - AccidentalCount(n.name);
    if (!names.empty()) names += ' ';
    names += n.shown + std::to_string(OctaveNumber(natural, frame.middleC));
  }
  return names;
}

void RememberRecentChord(std::vector<std::string>& recent, const std::string& symbol) {
  recent.erase(std::remove(recent.begin(), recent.end(), symbol), recent.end());
  recent.insert(recent.begin(), symbol);
  if (recent.size() > kRecentChords) recent.resize(kRecentChords);
}

void FollowStateChord(AppState& app) {
  const FrameInput input = CurrentInput(app);
  AppState::StateInput named{input.notes, input.dimmed, input.key, input.language, input.transposition};
  if (app.stateInput == named) return;
  app.stateInput = std::move(named);
  const ViewFrame frame = BuildFrame(input);
  PublishToWebView(app, frame);  // before the paint: a minimized window paints nothing
  const std::string now = NamedSymbol(frame);
  if (now == app.stateChord) return;
  // Decided when the next chord (or silence) replaces it: no timer runs meanwhile. Only a
  // chord a paint has shown counts, for the time the notes named it.
  const auto time = std::chrono::steady_clock::now();
  if (!app.stateChord.empty() && app.stateChordShown && time - app.stateSince >= kRecentAfter) {
    RememberRecentChord(app.recentChords, app.stateChord);
    KeepSettings(app);
    if (app.mainWindow) platform::InvalidateWindow(app.mainWindow);  // the recent line shows it
  }
  app.stateChord = now;
  app.stateSince = time;
  app.stateChordShown = false;
}

void NoteShownChord(AppState& app, const ViewFrame& shown) {
  const std::string now = NamedSymbol(shown);
  if (now == app.stateChord) app.stateChordShown = true;
  if (now == app.shownChord) return;
  app.shownChord = now;
  // How the shown chords are spelled decides between F# and Gb for Key: Detect.
  if (app.detectKey && !shown.rootName.empty() && app.transposition == Transposition::Concert) {
    app.keyDetector.HearSpelling(shown.rootName);
    if (TakeDetectedKey(app)) platform::InvalidateWindow(app.mainWindow);
  }
}

void CopyChord(AppState& app) { Copy(app, WithMusicSigns(CurrentFrame(app).symbol)); }

void CopyNotes(AppState& app) { Copy(app, SoundingNoteNames(CurrentFrame(app))); }

void ShowChordMenu(AppState& app) {
  const std::string& language = app.language;
  std::vector<platform::MenuItem> items = {{kCopyChord, UiText(language, Text::CopyChord)},
                                           {kCopyNotes, UiText(language, Text::CopyNotes)}};
  if (!app.recentChords.empty()) {
    items.push_back({0, ""});
    for (size_t i = 0; i < app.recentChords.size(); ++i)
      items.push_back({kRecentFirst + static_cast<int>(i), RestyledSymbol(app.recentChords[i], app.nameStyle)});
    items.push_back({kClearRecent, UiText(language, Text::ClearRecentChords)});
  }
  items.push_back({0, ""});
  items.push_back({kMiddleC3, UiText(language, Text::MiddleCC3), app.middleC == 3});
  items.push_back({kMiddleC4, UiText(language, Text::MiddleCC4), app.middleC == 4});
  items.push_back({0, ""});
  items.push_back({kSteadyNames, UiText(language, Text::SteadyNames), app.steadyNames});
  items.push_back({kKeepLastChord, UiText(language, Text::KeepLastChord), app.keepLastChord});
  items.push_back({kNumeralFigures, UiText(language, Text::NumeralFigures), app.numeralFigures});
  items.push_back({0, ""});
  const Text styles[] = {Text::StyleStandard, Text::StyleLeadSheet, Text::StyleJazz};
  for (int i = 0; i < 3; ++i)
    items.push_back({kStyleFirst + i, UiText(language, styles[i]), static_cast<int>(app.nameStyle.chords) == i});
  const Text namings[] = {Text::NamesEnglish, Text::NamesGerman, Text::NamesSolfege};
  for (int i = 0; i < 3; ++i)
    items.push_back({kNamesFirst + i, UiText(language, namings[i]), static_cast<int>(app.nameStyle.notes) == i});
  items.push_back({0, ""});
  const Text instruments[] = {Text::ConcertPitch, Text::BbInstrument, Text::EbInstrument, Text::FInstrument};
  for (int i = 0; i < 4; ++i)
    items.push_back({kTransposeFirst + i, UiText(language, instruments[i]), static_cast<int>(app.transposition) == i});
  items.push_back({0, ""});
  const Text themes[] = {Text::ThemeDesktop, Text::ThemeLight, Text::ThemeDark};
  for (int i = 0; i < 3; ++i)
    items.push_back({kThemeFirst + i, UiText(language, themes[i]), static_cast<int>(app.theme) == i});
  items.push_back({0, ""});
  const std::string port = std::to_string(app.webViewPort);
  items.push_back({kWebView,
                   app.webViewInUse ? UiText(language, Text::WebViewInUse) + " " + port
                                    : UiText(language, Text::WebView) + " http://127.0.0.1:" + port + "/",
                   app.webViewOn});
  items.push_back({0, ""});
  items.push_back({kSound, UiText(language, app.soundState == SoundState::Unavailable ? Text::SoundUnavailable : Text::Sound),
                   app.soundOn});
  items.push_back({kSoundAllInputs, UiText(language, Text::SoundAllInputs), app.soundAllInputs});
  const int chosen = platform::ShowPopupMenu(app.mainWindow, items);
  if (chosen == kCopyChord) {
    CopyChord(app);
  } else if (chosen == kCopyNotes) {
    CopyNotes(app);
  } else if (chosen == kClearRecent) {
    app.recentChords.clear();
  } else if (chosen == kMiddleC3 || chosen == kMiddleC4) {
    app.middleC = chosen == kMiddleC3 ? 3 : 4;
  } else if (chosen == kSteadyNames) {
    app.steadyNames = !app.steadyNames;
    app.names.Reset(CurrentNotes(app.noteState));  // from now on, from what sounds
  } else if (chosen == kKeepLastChord) {
    app.keepLastChord = !app.keepLastChord;
  } else if (chosen == kNumeralFigures) {
    app.numeralFigures = !app.numeralFigures;
  } else if (chosen >= kStyleFirst && chosen <= kStyleLast) {
    app.nameStyle.chords = static_cast<ChordStyle>(chosen - kStyleFirst);
  } else if (chosen >= kNamesFirst && chosen <= kNamesLast) {
    app.nameStyle.notes = static_cast<NoteNaming>(chosen - kNamesFirst);
  } else if (chosen >= kTransposeFirst && chosen <= kTransposeLast) {
    app.transposition = static_cast<Transposition>(chosen - kTransposeFirst);
  } else if (chosen >= kThemeFirst && chosen <= kThemeLast) {
    app.theme = static_cast<ThemeChoice>(chosen - kThemeFirst);
  } else if (chosen == kWebView) {
    SetWebView(app, !app.webViewOn);
  } else if (chosen == kSound) {
    SetSound(app, !app.soundOn);
  } else if (chosen == kSoundAllInputs) {
    app.soundAllInputs = !app.soundAllInputs;
    FollowSound(app);
  } else if (chosen >= kRecentFirst && static_cast<size_t>(chosen - kRecentFirst) < app.recentChords.size()) {
    Copy(app, WithMusicSigns(RestyledSymbol(app.recentChords[static_cast<size_t>(chosen - kRecentFirst)], app.nameStyle)));
  }
  if (chosen != 0) {
    platform::InvalidateWindow(app.mainWindow);
    if (app.typingWindow) platform::InvalidateWindow(app.typingWindow);
  }
}

}  // namespace veltrano
