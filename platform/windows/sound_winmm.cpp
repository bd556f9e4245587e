// The built-in sound through winmm's MIDI output: the MIDI mapper, which is the system's
// General MIDI synthesizer unless the user chose another output.
#include "platform/windows/sound_winmm.h"

#include <string>

#include "platform/sound.h"

namespace platform {
namespace {

MMRESULT WinmmOpen(HMIDIOUT* handle, UINT device) { return midiOutOpen(handle, device, 0, 0, CALLBACK_NULL); }

const MidiOutCalls kWinmm = {WinmmOpen, midiOutShortMsg, midiOutReset, midiOutClose};
const MidiOutCalls* gCalls = &kWinmm;
HMIDIOUT gOut = nullptr;

std::string ResultText(MMRESULT result) {
  wchar_t text[MAXERRORLENGTH] = {};
  if (midiOutGetErrorTextW(result, text, MAXERRORLENGTH) != MMSYSERR_NOERROR || text[0] == 0)
    return "winmm error " + std::to_string(result);
  std::string ascii;
  for (const wchar_t* c = text; *c; ++c) ascii += *c < 0x80 ? static_cast<char>(*c) : '?';
  return ascii;
}

bool Open(const SoundSetup&, std::string& why, std::string& what) {
  const MMRESULT result = gCalls->open(&gOut, MIDI_MAPPER);
  if (result != MMSYSERR_NOERROR) {
    gOut = nullptr;
    why = "the system's MIDI synthesizer did not open: " + ResultText(result);
    return false;
  }
  what = "the system's MIDI synthesizer (winmm)";
  return true;
}

void Send(std::uint32_t message) {
  if (gOut != nullptr) gCalls->shortMessage(gOut, message);
}

void Close() {
  if (gOut == nullptr) return;
  gCalls->reset(gOut);  // every note off
  gCalls->close(gOut);
  gOut = nullptr;
}

const SoundBackend kBackend = {"winmm", Open, Send, Close};

}  // namespace

void SetMidiOutCalls(const MidiOutCalls* calls) { gCalls = calls != nullptr ? calls : &kWinmm; }

void SelectSystemSound() { SetSoundBackend(&kBackend); }

}  // namespace platform
