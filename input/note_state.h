// NoteState: the sounding notes of every source (MIDI devices, the DAW port, the typing
// keyboard) with per-channel sustain, plus the MIDI device list and open inputs.
// Main thread only; other threads post messages instead of touching it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/midi.h"

namespace platform {
struct Window;
}

namespace veltrano {

struct ChannelState {
  std::set<int> held;
  std::set<int> sustained;
  bool pedalDown = false;
  // The channel type of input/channel_rules.h.
  void Hold(int note) {
    held.insert(note);
    sustained.erase(note);
  }
  bool Release(int note) { return held.erase(note) != 0; }
  void Sustain(int note) { sustained.insert(note); }
  void ClearSustained() { sustained.clear(); }
  void ClearAll() {
    held.clear();
    sustained.clear();
  }
  void ReleaseAllHeld() {
    if (pedalDown) sustained.insert(held.begin(), held.end());
    held.clear();
  }
};

using ChannelMap = std::map<int, ChannelState>;

struct MidiInputDevice {
  std::int32_t deviceId = 0;  // -1 = the DAW port's entry
  std::string name;
  // Inputs of one name are told apart by their order among those of that name: the
  // device number shifts when an earlier input is unplugged.
  int occurrence = 0;
  bool inUse = false;  // the last open found it held by another program
};

inline constexpr const char* kOwnPortName = "Veltrano MIDI In";

struct NoteState {
  std::int32_t selectedIndex = -1;
  std::vector<MidiInputDevice> devices;
  std::function<void()> onChanged;
  // Told the name of every input that could not be opened (it stays listed), and whether
  // another program holds it; may be empty.
  std::function<void(const std::string&, bool inUse)> onOpenFailed;
  platform::Window* notifyWindow = nullptr;
  std::vector<platform::MidiHandle> openHandles;
  std::map<platform::MidiHandle, MidiInputDevice> openEntries;  // the entry each handle was opened for
  std::map<std::uintptr_t, ChannelMap> sources;
  ChannelState typingChannel;
  bool autoSelectedLoopback = false;
  bool dawPortAvailable = false;
  bool dawSourceEnabled = false;
};

// Note handling (main thread).
void ApplyMidiMessage(NoteState& state, std::uint32_t message, std::uintptr_t source);
void ApplyChannelMessage(ChannelMap& channels, int status, int data1, int data2);
void NoteOn(ChannelState& channel, int note);
void NoteOff(ChannelState& channel, int note);
std::set<int> CurrentNotes(const NoteState& state);
bool IsSustainActive(const NoteState& state);
void ClearAllNotes(NoteState& state);
void ReleaseDawSource(NoteState& state);
void TypingNoteOn(NoteState& state, int note);
void TypingNoteOff(NoteState& state, int note);
void SetTypingSustain(NoteState& state, bool down);
void SetDawPortAvailable(NoteState& state, bool ready);

// Devices.
// Lists the inputs again and finds the remembered choice in the new list, by name and
// number; then the one-time automatic choice of a loopback port. Opens and closes
// nothing; false when nothing is listed.
bool ListDevices(NoteState& state);
// The user's rescan: lists the inputs again and reselects, which clears every note.
void RescanDevices(NoteState& state);
// A rescan the program starts by itself (an input came or went, the DAW port changed):
// the same list and choice, but inputs that stay open keep their notes; only the inputs
// that are gone or no longer chosen are closed, and new ones are opened.
void RefreshDevices(NoteState& state);
void SelectDevice(NoteState& state, int index);
void CloseDevices(NoteState& state);
bool HasLoopbackPort(const NoteState& state);
bool IsOwnPortName(std::string_view name);
bool IsNetworkSessionName(std::string_view name);
// A sound input ("Audio: ..."): opened only when chosen, never among All Devices (a
// microphone is not listened to unasked).
bool IsSoundInputName(std::string_view name);
// The name of the selected input; empty when all devices are chosen.
std::string SelectedDeviceName(const NoteState& state);

}  // namespace veltrano
