// Copying the chord and its notes, the recent chords, and the right-click menu that
// offers them with the choices' entries (the table of choice fields).
#include <algorithm>
#include <chrono>

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "display/ui_text.h"
#include "engine/note_names.h"

namespace veltrano {
namespace {

// Turns frames of named notes into clipboard text, keeps a newest-first list of chords, and runs
// the popup menu that also switches display settings. FollowStateChord compares the current input
// with the last one and judges a chord only when its successor arrives; NoteShownChord sets the
// flag that judgement needs, so a chord has to be followed and then painted before it can be
// listed. Both work on stateChord and stateChordShown in AppState. ShowChordMenu builds its items
// from that same state, applies the choice to it and asks for a repaint.
constexpr std::chrono::milliseconds kRecentAfter{150};  // shorter chords are passing ones
constexpr size_t kRecentChords = 8;

// The choices' entries follow the clear item (ChoiceMenuItems), then the recent chords.
enum MenuId { kCopyChord = 1, kCopyNotes, kClearRecent, kFirstChoice, kRecentFirst = 100 };

void Copy(AppState& app, const std::string& text) {
  if (text.empty() || platform::SetClipboardText(app.mainWindow, text)) return;
  // Another program kept the clipboard longer than the backend waits: say so, not nothing.
  WriteTrace("Copy: the clipboard could not be taken; nothing was copied\n");
  platform::ShowMessageBox(app.mainWindow, "Veltrano", UiText(app.choices.language, Text::CopyFailed), platform::BoxIcon::Warning,
                           platform::BoxButtons::Ok, "copy-failed");
}

}  // namespace

// Works byte by byte: F#m7b5 becomes F♯m7♭5. Bytes of signs already in UTF-8 pass through
// unchanged, since none of them can equal '#' or 'b'.
std::string WithMusicSigns(std::string_view symbol) {
  std::string text;
  for (char c : symbol) {
    if (c == '#') text += "\u266f";
    else if (c == 'b') text += "\u266d";  // chord words (maj, sus, add, dim, aug, no) have no b
    else text += c;
  }
  return text;
}

// The accidental is counted from n.name, while n.shown is what gets written. With middle C as C3,
// note 60 spelled B# has the natural 59, so it is numbered 2 and not 3. No spelled notes give an
// empty string.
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

// Erasing the symbol before inserting it moves a repeat to the front instead of listing it twice:
// C, G, Am followed by Am gives Am, C, G. The resize then drops the oldest entry beyond eight.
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
  const ViewFrame frame = CurrentFrame(app);  // the frame the next paint shows
  PublishToWebView(app, frame);  // before the paint: a minimized window paints nothing
  const std::string now = NamedSymbol(frame);
  if (now == app.stateChord) return;
  // How the chords are spelled decides between F# and Gb for Key: Detect, whether or not
  // a paint shows them.
  if (app.choices.detectKey && !frame.rootName.empty() && app.choices.transposition == Transposition::Concert) {
    app.keyDetector.HearSpelling(frame.rootName);
    if (TakeDetectedKey(app) && app.mainWindow) platform::InvalidateWindow(app.mainWindow);
  }
  // Decided when the next chord (or silence) replaces it: no timer runs meanwhile. Only a
  // chord a paint has shown counts, for the time the notes named it.
  const auto time = app.clock();
  if (!app.stateChord.empty() && app.stateChordShown && time - app.stateSince >= kRecentAfter) {
    RememberRecentChord(app.choices.recentChords, app.stateChord);
    KeepSettings(app);
    if (app.mainWindow) platform::InvalidateWindow(app.mainWindow);  // the recent line shows it
  }
  app.stateChord = now;
  app.stateSince = time;
  app.stateChordShown = false;
}

void NoteShownChord(AppState& app, const ViewFrame& shown) {
  if (NamedSymbol(shown) == app.stateChord) app.stateChordShown = true;
}

void CopyChord(AppState& app) { Copy(app, WithMusicSigns(CurrentFrame(app).symbol)); }

void CopyNotes(AppState& app) { Copy(app, SoundingNoteNames(CurrentFrame(app))); }

void ShowChordMenuFromKeyboard(AppState& app) {
  platform::Rect at = ButtonPixels(app, app.focusedButton);
  if (app.focusedButton == ViewButton::None || at.Width() <= 0) {
    at = {};
    for (const platform::AccessiblePart& part : app.accessibleParts)
      if (part.id == kChordPart) at = part.area;
  }
  ShowChordMenu(app, &at);
}

void ShowChordMenu(AppState& app, const platform::Rect* at) {
  const Language language = app.choices.language;
  // The actions (copying, the recent chords) first, then the choices, each in a submenu.
  std::vector<platform::MenuItem> items = {platform::Submenu(
      UiText(language, Text::MenuCopy), {{kCopyChord, UiText(language, Text::CopyChord)}, {kCopyNotes, UiText(language, Text::CopyNotes)}})};
  if (!app.choices.recentChords.empty()) {
    std::vector<platform::MenuItem> recent;
    for (size_t i = 0; i < app.choices.recentChords.size(); ++i)
      recent.push_back({kRecentFirst + static_cast<int>(i), RestyledSymbol(app.choices.recentChords[i], app.choices.names)});
    recent.push_back({0, ""});
    recent.push_back({kClearRecent, UiText(language, Text::ClearRecentChords)});
    items.push_back(platform::Submenu(UiText(language, Text::MenuRecent), std::move(recent)));
  }
  items.push_back({0, ""});
  for (platform::MenuItem& item : ChoiceMenuItems(app, kFirstChoice)) items.push_back(std::move(item));
  const int chosen = platform::ShowPopupMenu(app.mainWindow, items, at);
  if (chosen == kCopyChord) {
    CopyChord(app);
  } else if (chosen == kCopyNotes) {
    CopyNotes(app);
  } else if (chosen == kClearRecent) {
    app.choices.recentChords.clear();
  } else if (chosen >= kRecentFirst && static_cast<size_t>(chosen - kRecentFirst) < app.choices.recentChords.size()) {
    Copy(app, WithMusicSigns(RestyledSymbol(app.choices.recentChords[static_cast<size_t>(chosen - kRecentFirst)], app.choices.names)));
  } else {
    ChooseMenuItem(app, chosen, kFirstChoice);
  }
  if (chosen != 0) {
    platform::InvalidateWindow(app.mainWindow);
    if (app.typingWindow) platform::InvalidateWindow(app.typingWindow);
  }
}

}  // namespace veltrano
