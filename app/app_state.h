// AppState: everything of one interactive run, owned by value, reached through one
// published pointer; and the shell operations that work on it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "display/draw_context.h"
#include "display/main_view.h"
#include "display/ui_text.h"
#include "input/daw_port.h"
#include "input/harmony_hold.h"
#include "input/name_follower.h"
#include "input/note_state.h"
#include "input/typing_keyboard.h"
#include "engine/key_detect.h"
#include "app/render_log.h"
#include "app/settings.h"
#include "app/web_view.h"
#include "platform/daw_port.h"
#include "platform/window.h"

namespace veltrano {

// The windows' layouts in DIP.
inline constexpr int kMainLayoutWidth = 920;
inline constexpr int kMainLayoutHeight = 520;
inline constexpr int kTypingLayoutWidth = 608;
inline constexpr int kTypingLayoutHeight = 198;
// Room left for the window manager's frame while it is not known yet.
inline constexpr int kFrameGuessWidth = 8;
inline constexpr int kFrameGuessHeight = 32;

// The built-in sound's state: off, its synthesizer opening, sounding, or on but unable to.
enum class SoundState : std::uint8_t { Off, Opening, Ready, Unavailable };
// What the worker that opened the sound found.
struct SoundOpened {
  std::uint64_t serial;
  bool ok;
  std::string why;   // when it cannot sound
  std::string what;  // what sounds
};

struct AppState {
  bool meterShown = false;  // the sound input meter's timer runs
  platform::Window* mainWindow = nullptr;
  platform::Window* typingWindow = nullptr;
  DrawContext mainContext;
  DrawContext typingContext;
  // The user's choices, as the settings file keeps them (the strip is not one).
  Choices choices;
  KeyDetector keyDetector;
  std::vector<int> heardNotes;   // what sounded since `heardSince`, for the detector
  std::chrono::steady_clock::time_point heardSince;
  const KeyInfo* detectedKey = nullptr;  // the detector's key at the last change
  // "Web view": the chord served on 127.0.0.1:webViewPort while on; `webViewInUse` when
  // another program holds the port.
  bool webViewInUse = false;
  std::unique_ptr<WebView> webView;
  // What the chord names follow: the sounding notes, or with "Steady names" the last set
  // that sounded 120 ms (the set that waits has a timer); with "Keep the last chord" the
  // last chord after every note is released. Its times count from `started`.
  NameFollower names;
  // With "Harmony only", the chord held under the tune, from what the names follow.
  HarmonyHold harmony;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  bool strip = false;
  // What the main window draws with, and where the last frame put its buttons.
  ViewResources resources;
  ViewLayout layout;
  NoteState noteState;
  DawPort dawPort;
  platform::DawStatus dawStatus = platform::DawStatus::Starting;
  std::int32_t dawResult = 0;
  TypingKeyboard typingKeyboard;
  // The note the left button holds on the keys of the main window or the virtual keyboard
  // (-1: none), and the window it went down in.
  int mouseNote = -1;
  std::vector<platform::Tooltip> tips;  // the main window's, as last given
  platform::Window* mouseWindow = nullptr;
  bool updateCheckRunning = false;
  std::uint64_t updateCheck = 0;  // the number of the latest check
  platform::Rect savedWindowRect;  // the normal window's place while the strip shows
  bool savedMaximized = false;     // and whether it was maximized
  bool restoringFromStrip = false;
  // Where the virtual keyboard window was put (its outer rectangle), once it has shown or
  // the settings kept a place for it; it opens there again.
  bool typingOpen = false;  // the user's virtual keyboard is open (also while minimizing hides it)
  bool typingPlaced = false;
  platform::Rect typingRect;
  // The window was made smaller to fit the screen before its frame was known: fit it once
  // more when the frame is measured.
  bool fitPending = false;
  // The chord the notes name now (as the window would show it), since when, and whether a
  // paint has shown it: a chord counts for the recent chords by the time it was the
  // notes' chord, whatever the paint rate.
  std::string stateChord;
  std::chrono::steady_clock::time_point stateSince;
  bool stateChordShown = false;
  // What that chord was named from (the instrument too: its written chord is what shows):
  // a note-state change that leaves these as they were (a controller, a note that ends
  // under the pedal) names nothing again.
  struct StateInput {
    std::set<int> notes;
    bool dimmed = false;
    const KeyInfo* key = nullptr;
    Language language = Language::English;
    Transposition transposition = Transposition::Concert;
    bool operator==(const StateInput&) const = default;
  };
  std::optional<StateInput> stateInput;
  // The frame of the notes and choices now, built once per change of them (CurrentFrame):
  // the paint, the copy, the recent chords, Key: Detect, the web view and the screen
  // reader all read it.
  mutable std::optional<FrameInput> frameInput;
  mutable ViewFrame frame;
  // The time the interactive run reads (tests give it a clock they advance), and where the
  // paints' render-log lines go (render.log beside the program; tests keep them).
  std::chrono::steady_clock::time_point (*clock)() = &std::chrono::steady_clock::now;
  void (*renderLog)(std::string_view line) = &WriteRenderLog;
  Choices pendingSettings;      // read at start, applied once the window shows
  Choices keptSettings;         // this instance's choices as last written (what it changed is
                                // what differs from these)
  bool settingsReady = false;   // kept from then on
  std::string writtenSettings;  // the settings file's last text
  int settingsRetries = 0;      // writes of the current change that failed
  platform::Rect fittedClient;  // where and how large the main window was asked to be
  bool inputsStarted = false;   // MIDI, the DAW port and the timers run
  // What a screen reader finds: the parts as last given, the button the keyboard is on,
  // the spoken chord of the last paint and the last one said.
  std::vector<platform::AccessiblePart> accessibleParts;
  std::vector<platform::AccessiblePart> typingAccessibleParts;
  int accessibleFocus = 0;
  ViewButton focusedButton = ViewButton::None;
  // How to play, in the chord area: until the first note, and after a typing key pressed
  // with the virtual keyboard hidden (until notes sound).
  bool played = false;
  bool typingKeyHint = false;
  std::string spokenChord;
  bool spokenSilence = true;  // the spoken chord is "no notes"
  std::string spokenAnnounced;
  // The built-in sound's state; the notes the synthesizer plays now; the number of the
  // latest opening.
  SoundState soundState = SoundState::Off;
  std::set<int> soundNotes;
  std::uint64_t soundSerial = 0;
  std::thread soundOpener;
};

int RunInteractive();
// The interactive run in its phases: the windows, inputs, settings and DAW port (false
// when a window cannot be made), and their end in order. RunInteractive runs the main
// loop between them; tests drive the windows themselves.
bool StartApp(AppState& app);
void StopApp(AppState& app);
// The notes changed: both windows show them at their next paint.
void SyncViewFromNotes(AppState& app);
// Tells Key: Detect what sounded until now (the time the notes change is the events' time);
// writes a trace line when the detected key changes.
void HearNotes(AppState& app, const std::set<int>& notes);
// Takes the detector's key as the detected key; true (and a trace line) when it changed.
bool TakeDetectedKey(AppState& app);
// The notes changed: what the names follow now (Steady names waits for its timer).
void FollowNotes(AppState& app, const std::set<int>& now);
// Steady names' timer: the waiting set has sounded long enough.
void SteadyNotesDue(AppState& app);
// Harmony only: the held chord follows what the names follow now.
void FollowHarmony(AppState& app);
inline constexpr int kTimerSteadyNames = 2;
inline constexpr int kTimerUpdateDeadline = 3;
inline constexpr int kTimerSpokenChord = 4;
inline constexpr int kTimerSettingsRetry = 5;
inline constexpr int kTimerInputLevel = 6;  // the sound input's meter, looked at 15 times a second
inline constexpr unsigned kInputLevelMs = 66;
// A change of the settings that could not be written (another program held the file) is
// kept and written again every second, up to this many times, and at the next change.
inline constexpr unsigned kSettingsRetryMs = 1000;
inline constexpr int kSettingsRetries = 30;
// At close, a held file is waited for this long.
inline constexpr unsigned kSettingsCloseWaitMs = 3000;
inline constexpr unsigned kSpokenChordMs = 300;
inline constexpr unsigned kSteadyNamesMs = static_cast<unsigned>(kSteadyNamesSeconds * 1000);
// Chooses Key: Detect, which starts listening afresh.
void ChooseKeyDetect(AppState& app);
// What the main window shows now: the notes and the choices, worked out once.
FrameInput CurrentInput(const AppState& app);
// The palette the windows draw with now: the chosen one, or the desktop's preference.
Theme ShownTheme(const AppState& app);
// The frame of CurrentInput, built again only when that changed (and then without a new
// analysis when only the window's state did).
const ViewFrame& CurrentFrame(const AppState& app);
bool MainWindowProc(platform::Window* window, const platform::WindowEvent& event, void* user);
void ToggleLanguage(AppState& app);

// Window modes.
void SetStripMode(AppState& app, bool on);
void TogglePinned(AppState& app);
void ToggleTyping(AppState& app);
// Hides the virtual keyboard window, ending its notes and keeping its place.
void HideTyping(AppState& app);
// Turns the web view on (serving at once; a port in use is noted) or off.
void SetWebView(AppState& app, bool on);
// Hands the web view the chord of a frame (nothing when it is off or the chord is the same).
void PublishToWebView(AppState& app, const ViewFrame& frame);
void HandleDpiChange(AppState& app, platform::Window* window, unsigned dpi, const platform::Rect& suggested);
int MulDiv(int value, int numerator, int denominator);
// A window smaller than its layout at its DPI (a small screen, a size chosen by hand)
// draws all of the layout at the scale that fits; the strip band lays itself out instead.
void FitLayoutScale(AppState& app, platform::Window* window);
// Shrinks a client size of layoutW x layoutH DIP, keeping its proportions, until the
// framed window fits the work area; false when it already fits.
bool FitClientToWorkArea(platform::Window* window, const platform::Rect& work, int layoutW, int layoutH,
                         int& clientW, int& clientH);
// Places the main window at its size for the DPI, made smaller and centred in the work
// area when the framed window would not fit it; true when it was made smaller. `placed`
// is the frame's top-left and the client size.
bool PlaceMainWindow(AppState& app, const platform::Rect& work, unsigned dpi, platform::Rect& placed);
// The same from a client size of w x h pixels.
bool PlaceMainWindowAt(AppState& app, const platform::Rect& work, int w, int h, platform::Rect& placed);

// Settings kept between runs.
void ApplySettingsBeforeShowing(AppState& app);  // language, key, middle C, recent chords, place
void ApplySettingsAfterShowing(AppState& app);   // device, pin, typing window, sound
void KeepSettings(AppState& app, bool closing = false);  // writes them when they changed

// Copying, recent chords and the right-click menu.
std::string WithMusicSigns(std::string_view symbol);     // "#" and "b" as "♯" and "♭"
std::string SoundingNoteNames(const ViewFrame& frame);   // "C3 E3 G3"
void RememberRecentChord(std::vector<std::string>& recent, const std::string& symbol);
void NoteShownChord(AppState& app, const ViewFrame& shown);  // after every paint of the main window: it showed
                                                             // the chord it names
void FollowStateChord(AppState& app);  // after every change of the notes the window shows
void CopyChord(AppState& app);
void CopyNotes(AppState& app);
void ShowChordMenu(AppState& app, const platform::Rect* at = nullptr);
// The same from the keyboard: below the focused button, else below the chord.
void ShowChordMenuFromKeyboard(AppState& app);
// The choices' entries of the right-click menu (choices.cpp) in submenus (Names, Numerals,
// Display, Sound, Web view), their ids from `firstId` on in the order of the table of
// choice fields; choosing one sets its choice and does what it needs (true when `id` is one
// of them).
std::vector<platform::MenuItem> ChoiceMenuItems(const AppState& app, int firstId);
bool ChooseMenuItem(AppState& app, int id, int firstId);

// The built-in sound (sound.cpp). The notes it plays: the typing keys' and the clicked
// keys', or with `allInputs` every sounding note.
std::set<int> NotesToSound(const NoteState& state, bool allInputs);
// After every change of the notes: the synthesizer plays what NotesToSound says.
void FollowSound(AppState& app);
// Turns the sound on (its synthesizer opens on a worker) or off.
void SetSound(AppState& app, bool on);
void SoundOpenedArrived(AppState& app, SoundOpened* result);
// JACK went away (the sound with it) or came back (the sound opens on it again).
void SoundServerEvent(AppState& app, platform::MidiServerEvent event);

// Presses a header or strip button as a click would; from the keyboard (or a screen
// reader) a selector's menu opens below it with its first item selected.
void PressButton(AppState& app, ViewButton button, bool fromKeyboard);

// What a screen reader finds (accessibility.cpp). The chord is part kChordPart, each
// button kFirstButtonPart plus its ViewButton number.
inline constexpr int kChordPart = 1;
inline constexpr int kNotesPart = 2;  // the sounding notes, as text
inline constexpr int kRecentPart = 3;  // the recent chords line
inline constexpr int kStripKeyPart = 4;  // the strip's key and device boxes
inline constexpr int kStripDevicePart = 5;
inline constexpr int kTypingPart = 6;  // the virtual keyboard window: how it plays
inline constexpr int kFirstButtonPart = 100;
// Keep on top, Strip mode and the virtual keyboard (`typingShown`) are toggle buttons,
// pressed while on.
std::vector<platform::AccessiblePart> AccessibleParts(const ViewFrame& frame, const ViewLayout& layout, float scale,
                                                      bool typingShown);
// After each paint of the main window: its parts, given to the window when they change;
// a new spoken chord waits kSpokenChordMs before it is announced.
void UpdateAccessibility(AppState& app, const ViewFrame& frame);
// The virtual keyboard window's parts: how it plays, and the notes that sound (client pixels).
void UpdateTypingAccessibility(AppState& app, int width, int height);
void SpokenChordDue(AppState& app);
// Tab and Shift+Tab move the focus over the buttons, Enter and Space press the focused
// one, Escape lets go of it; false for any other key.
bool FocusKeyDown(AppState& app, const platform::WindowEvent& event);
// A screen reader pressed a part.
void PartActivated(AppState& app, int part);
// A button's rectangle in client pixels as the last frame put it.
platform::Rect ButtonPixels(const AppState& app, ViewButton button);

// Menus and the DAW status box; `at`: opened from the keyboard below that rectangle.
void ShowDeviceMenu(AppState& app, const platform::Rect* at = nullptr);
void ShowKeyMenu(AppState& app, const platform::Rect* at = nullptr);
void ShowDawStatus(AppState& app);
// F1: how to play and the keys, in a box.
void ShowHelp(AppState& app);
std::string DawStatusTitle(Language language);
std::string DawStatusBody(const AppState& app, Language language);
// The body's text for a status, its result code, whether a loopback port exists, and
// the facility in use; every body but Ready, loopback and Starting gets the facility's
// suffix.
Text DawStatusText(platform::DawStatus status, std::uint32_t result, bool loopbackFound, platform::MidiFacility facility);

}  // namespace veltrano
