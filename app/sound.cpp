// The built-in sound: what the computer keyboard and the on-screen keys play (or, with
// "Sound: all inputs", every sounding note) sounds on a General MIDI piano. The
// synthesizer opens on a worker (a sound font takes a moment to load) and says so with
// an app message; until then, and when it cannot sound, nothing is sent. The notes sent
// follow the wanted set by difference, so that no note is left hanging.
#include <thread>

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "platform/midi_bytes.h"
#include "platform/sound.h"

namespace veltrano {
namespace {

namespace midi = platform::midi;

constexpr int kSoundVelocity = 96;
constexpr int kPiano = 0;  // General MIDI program 1, Acoustic Grand Piano

std::uint32_t Message(int status, int data1, int data2 = 0) {
  return static_cast<std::uint32_t>(status) | static_cast<std::uint32_t>(data1) << 8 |
         static_cast<std::uint32_t>(data2) << 16;
}

struct OpenRecord {
  platform::Window* window;
  std::uint64_t serial;
  platform::SoundSetup setup;
};

void OpenThread(OpenRecord* record) {
  auto* result = new SoundOpened{record->serial, false, "", ""};
  result->ok = platform::OpenSound(record->setup, result->why, result->what);
  if (!platform::QueueAppMessage(record->window, platform::MsgSoundOpened, reinterpret_cast<std::uintptr_t>(result), 0)) {
    if (result->ok) platform::CloseSound();
    delete result;
  }
  delete record;
}

void Silence(AppState& app) {
  if (app.soundState == SoundState::Ready) {
    for (int note : app.soundNotes) platform::SendSound(Message(midi::kNoteOff, note));
    platform::SendSound(Message(midi::kControlChange, midi::kAllNotesOff));
  }
  app.soundNotes.clear();
}

}  // namespace

std::set<int> NotesToSound(const NoteState& state, bool allInputs) {
  if (allInputs) return CurrentNotes(state);
  std::set<int> notes = state.typingChannel.held;
  notes.insert(state.typingChannel.sustained.begin(), state.typingChannel.sustained.end());
  return notes;
}

void FollowSound(AppState& app) {
  if (app.soundState != SoundState::Ready) return;
  const std::set<int> wanted = NotesToSound(app.noteState, app.choices.soundAllInputs);
  if (wanted == app.soundNotes) return;
  for (int note : app.soundNotes)
    if (!wanted.count(note)) platform::SendSound(Message(midi::kNoteOff, note));
  for (int note : wanted)
    if (!app.soundNotes.count(note)) platform::SendSound(Message(midi::kNoteOn, note, kSoundVelocity));
  app.soundNotes = wanted;
}

void SetSound(AppState& app, bool on) {
  // One opening at a time, and none left running when the program ends.
  if (app.soundOpener.joinable()) app.soundOpener.join();
  Silence(app);
  platform::CloseSound();  // also what an opening that was not waited for opened
  app.choices.sound = on;
  ++app.soundSerial;  // an opening under way is for nothing now
  app.soundState = SoundState::Off;
  if (!on || app.mainWindow == nullptr) return;
  app.soundState = SoundState::Opening;
  auto* record = new OpenRecord{app.mainWindow, app.soundSerial, {app.choices.soundFont}};
  try {
    app.soundOpener = std::thread(OpenThread, record);
  } catch (...) {
    delete record;
    app.soundState = SoundState::Unavailable;
    WriteTrace("Sound unavailable: no worker thread\n");
  }
}

void SoundOpenedArrived(AppState& app, SoundOpened* result) {
  if (result->serial != app.soundSerial || app.soundState != SoundState::Opening) {
    // Turned off or on again meanwhile: SetSound closed what it opened.
  } else if (result->ok) {
    app.soundState = SoundState::Ready;
    WriteTrace("Sound: " + result->what + "\n");
    platform::SendSound(Message(midi::kProgramChange, kPiano));
    FollowSound(app);
  } else {
    app.soundState = SoundState::Unavailable;
    WriteTrace("Sound unavailable: " + result->why + "\n");
  }
  delete result;
}

void SoundServerEvent(AppState& app, platform::MidiServerEvent event) {
  if (!app.choices.sound) return;
  if (event == platform::MidiServerEvent::Stopped) {
    app.soundNotes.clear();  // they went with the server
    if (app.soundState == SoundState::Ready) platform::CloseSound();
    app.soundState = SoundState::Unavailable;
    ++app.soundSerial;
    WriteTrace("Sound unavailable: the JACK server stopped\n");
  } else {
    SetSound(app, true);  // on the new server's bridge
  }
}

}  // namespace veltrano
