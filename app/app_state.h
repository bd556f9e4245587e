// AppState: everything of one interactive run, owned by value, reached through one
// published pointer; and the shell operations that work on it.
#pragma once

#include <cstdint>

#include "display/draw_context.h"
#include "display/main_view.h"
#include "input/daw_port.h"
#include "input/note_state.h"
#include "input/typing_keyboard.h"
#include "platform/window.h"

namespace veltrano {

struct AppState {
  platform::Window* mainWindow = nullptr;
  platform::Window* typingWindow = nullptr;
  DrawContext mainContext;
  DrawContext typingContext;
  MainView view;
  NoteState noteState;
  DawPort dawPort;
  std::uint32_t dawStatus = 0;  // DawPortStatus: 0 Starting, 1 Ready, 2 Unavailable, 3 Failed
  std::int32_t dawResult = 0;
  TypingKeyboard typingKeyboard;
  bool stripMode = false;
  bool pinned = false;
  bool updateCheckRunning = false;
  platform::Rect savedWindowRect;
  bool restoringFromStrip = false;
};

// The published pointer; null before the interactive start builds the state.
AppState* PublishedApp();

int RunInteractive();
void SyncViewFromNotes(AppState& app);
bool MainWindowProc(platform::Window* window, const platform::WindowEvent& event, void* user);
void ToggleLanguage(AppState& app);

// Window modes.
void SetStripMode(AppState& app, bool on);
void TogglePinned(AppState& app);
void ToggleTyping(AppState& app);
void HandleDpiChange(AppState& app, platform::Window* window, unsigned dpi, const platform::Rect& suggested);
int MulDiv(int value, int numerator, int denominator);

// Menus and the DAW status box.
void ShowDeviceMenu(AppState& app);
void ShowKeyMenu(AppState& app);
void ShowDawStatus(AppState& app);
std::string DawStatusTitle(const std::string& language);
std::string DawStatusBody(const AppState& app, const std::string& language);

}  // namespace veltrano
