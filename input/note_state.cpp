// Note state: MIDI message handling with per-channel sustain, and the device rules
// (listing, name filters, selection kept by name, one-time loopback choice).
#include "input/note_state.h"

#include "input/audio_input.h"
#include "input/channel_rules.h"

#include "platform/app_messages.h"
#include "platform/midi_bytes.h"

namespace veltrano {
namespace {

// The device layer's callback: posts MsgMidiShortMessage to the notify window.
void MidiInCallback(platform::MidiHandle handle, std::uint32_t message, void* instance) {
  // The handle travels with the message as its source, the key under which OpenEntry registers the
  // input; no notes are changed here.
  const NoteState* state = static_cast<const NoteState*>(instance);
  if (state == nullptr || state->notifyWindow == nullptr) return;
  platform::QueueAppMessage(state->notifyWindow, platform::MsgMidiShortMessage, message, static_cast<std::int64_t>(handle));
}

void Changed(NoteState& state) {
  if (state.onChanged) state.onChanged();
}

std::string LowerAscii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

// Hands the address of state to the device layer, so the state must not move while inputs are
// open. The caller's list entry gets its inUse flag updated. onOpenFailed runs while callers still
// walk state.devices, so its handler must not relist.
bool OpenEntry(NoteState& state, MidiInputDevice& entry) {
  platform::MidiHandle handle = 0;
  const platform::MidiOpenResult result = platform::MidiInOpen(entry.deviceId, MidiInCallback, &state, handle);
  entry.inUse = result == platform::MidiOpenResult::InUse;
  if (result != platform::MidiOpenResult::Opened) {
    if (state.onOpenFailed) state.onOpenFailed(entry.name, entry.inUse);
    return false;
  }
  platform::MidiInStart(handle);
  state.openHandles.push_back(handle);
  state.openEntries[handle] = entry;
  // ApplyMidiMessage drops messages of a handle without an entry here, so this line is what admits
  // the input.
  state.sources[handle];  // empty channel map
  return true;
}

bool SameInput(const MidiInputDevice& a, const MidiInputDevice& b) {
  return a.name == b.name && a.occurrence == b.occurrence;
}

// Stop, reset, close; the input's notes go with its entry.
void CloseHandle(NoteState& state, platform::MidiHandle handle) {
  // openHandles is left alone because both callers are looping over it; they empty or replace it
  // afterwards.
  platform::MidiInStop(handle);
  platform::MidiInReset(handle);
  platform::MidiInClose(handle);
  // From here on, messages of this handle that are still queued are dropped by ApplyMidiMessage.
  state.sources.erase(handle);
  state.openEntries.erase(handle);
}

}  // namespace

// Hold also takes the note out of sustained, so lifting the pedal does not end a note that was
// struck again and is still held.
void NoteOn(ChannelState& channel, int note) { channel.Hold(note); }

void NoteOff(ChannelState& channel, int note) {
  // Release is false for a note that was not held, so a stray note-off under the pedal adds
  // nothing to sustained.
  if (channel.Release(note) && channel.pedalDown) channel.Sustain(note);
}

void ApplyChannelMessage(ChannelMap& channels, int status, int data1, int data2) {
  using namespace platform::midi;
  if (ClearsEveryChannel(status)) {
    channels.clear();
    return;
  }
  const int kind = status & kKindMask;
  // Checked before the lookup, since operator[] would create an entry for a channel whose notes
  // have not changed.
  if (!ChangesNotes(kind)) return;
  ApplyToChannel(channels[status & kChannelMask], kind, data1, data2);
}

// A device handle needs its entry in sources, while source 0, the DAW port, depends on
// dawSourceEnabled and gets its entry with its first message. The bytes are unpacked from the low
// end: 0x643C90 gives status 0x90, data1 0x3C (60) and data2 0x64 (100).
void ApplyMidiMessage(NoteState& state, std::uint32_t message, std::uintptr_t source) {
  if (source != 0 && state.sources.find(source) == state.sources.end()) return;
  if (source == 0 && !state.dawSourceEnabled) return;
  ChannelMap& channels = state.sources[source];
  ApplyChannelMessage(channels, static_cast<int>(message & 0xFF),
                      static_cast<int>((message >> 8) & platform::midi::kDataMask),
                      static_cast<int>((message >> 16) & platform::midi::kDataMask));
  Changed(state);
}

// A set union: a note held by two sources is listed once and stays until neither holds or sustains
// it.
std::set<int> CurrentNotes(const NoteState& state) {
  std::set<int> notes(state.typingChannel.held);
  notes.insert(state.typingChannel.sustained.begin(), state.typingChannel.sustained.end());
  for (const auto& [key, channels] : state.sources) {
    for (const auto& [number, channel] : channels) {
      notes.insert(channel.held.begin(), channel.held.end());
      notes.insert(channel.sustained.begin(), channel.sustained.end());
    }
  }
  return notes;
}

bool IsSustainActive(const NoteState& state) {
  if (state.typingChannel.pedalDown) return true;
  for (const auto& [key, channels] : state.sources)
    for (const auto& [number, channel] : channels)
      if (channel.pedalDown) return true;
  return false;
}

void ClearAllNotes(NoteState& state) {
  // Empties the channel maps but keeps the sources' keys; without those, ApplyMidiMessage would
  // ignore inputs that are still open.
  for (auto& [key, channels] : state.sources) channels.clear();
  state.typingChannel.held.clear();
  state.typingChannel.sustained.clear();
  state.typingChannel.pedalDown = false;
  Changed(state);
}

void ReleaseDawSource(NoteState& state) {
  if (state.sources.erase(0) > 0) Changed(state);
}

void TypingNoteOn(NoteState& state, int note) {
  NoteOn(state.typingChannel, note);
  Changed(state);
}

void TypingNoteOff(NoteState& state, int note) {
  NoteOff(state.typingChannel, note);
  Changed(state);
}

void SetTypingSustain(NoteState& state, bool down) {
  state.typingChannel.pedalDown = down;
  if (!down) state.typingChannel.sustained.clear();
  Changed(state);
}

void SetDawPortAvailable(NoteState& state, bool ready) {
  if (ready == state.dawPortAvailable) return;
  // Set before the refresh, because ListDevices reads the flag to add the DAW entry and hide
  // system ports of that name.
  state.dawPortAvailable = ready;
  RefreshDevices(state);  // the program's own doing: the inputs that stay open keep their notes
}

bool IsNetworkSessionName(std::string_view name) {
  const std::string lowered = LowerAscii(name);
  return lowered.find("network session") != std::string::npos || lowered.find("session 1") != std::string::npos;
}

bool IsOwnPortName(std::string_view name) {
  const std::string lowered = LowerAscii(name);
  return lowered.find("veltrano") != std::string::npos &&
         (lowered.find("midi in") != std::string::npos || lowered.find("midi-in") != std::string::npos);
}

bool HasLoopbackPort(const NoteState& state) {
  for (const MidiInputDevice& device : state.devices)
    if (IsOwnPortName(device.name)) return true;
  return false;
}

void CloseDevices(NoteState& state) {
  for (platform::MidiHandle handle : state.openHandles) CloseHandle(state, handle);
  state.openHandles.clear();
  state.dawSourceEnabled = false;
  state.sources.erase(0);
}

void SelectDevice(NoteState& state, int index) {
  CloseDevices(state);
  ClearAllNotes(state);
  if (state.devices.empty()) return;
  const int size = static_cast<int>(state.devices.size());
  if (index < 0 || index >= size) {
    state.selectedIndex = -1;
    for (MidiInputDevice& entry : state.devices) {
      if (entry.deviceId == -1) state.dawSourceEnabled = true;
      else if (!IsSoundInputName(entry.name)) OpenEntry(state, entry);
    }
  } else {
    state.selectedIndex = index;
    MidiInputDevice& entry = state.devices[static_cast<size_t>(index)];
    if (entry.deviceId == -1) state.dawSourceEnabled = true;
    else OpenEntry(state, entry);
  }
  Changed(state);
}

bool ListDevices(NoteState& state) {
  bool remembered = false;
  MidiInputDevice choice;
  if (state.selectedIndex >= 0 && state.selectedIndex < static_cast<int>(state.devices.size())) {
    choice = state.devices[static_cast<size_t>(state.selectedIndex)];
    remembered = true;
  }
  state.devices.clear();
  const int count = platform::MidiInCount();
  for (int d = 0; d < count; ++d) {
    std::string name;
    if (!platform::MidiInName(d, name)) continue;
    if (IsNetworkSessionName(name)) continue;
    if (state.dawPortAvailable && IsOwnPortName(name)) continue;
    int occurrence = 0;
    for (const MidiInputDevice& earlier : state.devices) occurrence += earlier.name == name ? 1 : 0;
    // d is the system's number, not the place in the list: when only number 1 is skipped, number 2
    // lands at index 1.
    state.devices.push_back({d, std::move(name), occurrence});
  }
  if (state.dawPortAvailable) state.devices.push_back({-1, kOwnPortName});

  // The choice by name and occurrence; the first of its name when that one went.
  state.selectedIndex = -1;
  if (remembered) {
    for (size_t i = 0; i < state.devices.size(); ++i) {
      const MidiInputDevice& entry = state.devices[i];
      if (entry.name != choice.name) continue;
      // With the second "Piano" remembered, the first one is taken and then replaced when the
      // second turns up; if it does not, the first remains.
      if (SameInput(entry, choice) || state.selectedIndex == -1) state.selectedIndex = static_cast<int>(i);
      if (SameInput(entry, choice)) break;
    }
  }
  if (state.devices.empty()) return false;
  // The flag stays set after the one automatic choice, so a user who goes back to all devices is
  // not moved to the loopback port by the next listing.
  if (!state.dawPortAvailable && !state.autoSelectedLoopback && state.selectedIndex == -1) {
    for (size_t i = 0; i < state.devices.size(); ++i) {
      if (IsOwnPortName(state.devices[i].name)) {
        state.selectedIndex = static_cast<int>(i);
        state.autoSelectedLoopback = true;
        break;
      }
    }
  }
  return true;
}

void RescanDevices(NoteState& state) {
  if (ListDevices(state)) SelectDevice(state, state.selectedIndex);
  else CloseDevices(state);
  Changed(state);
}

void RefreshDevices(NoteState& state) {
  if (!ListDevices(state)) {
    CloseDevices(state);
    Changed(state);
    return;
  }
  // The entries to have open: every one, or the selected one.
  std::vector<MidiInputDevice*> wanted;
  const int size = static_cast<int>(state.devices.size());
  if (state.selectedIndex < 0 || state.selectedIndex >= size) {
    for (MidiInputDevice& entry : state.devices)
      if (!IsSoundInputName(entry.name)) wanted.push_back(&entry);
  } else {
    wanted.push_back(&state.devices[static_cast<size_t>(state.selectedIndex)]);
  }
  // Keep every open input that is still listed and wanted, with its notes; close the rest.
  // The handle's input is the entry at its device number only if that entry is the same
  // input (name and occurrence): numbers shift when an earlier input goes.
  std::vector<bool> isOpen(wanted.size(), false);
  std::vector<platform::MidiHandle> kept;
  for (platform::MidiHandle handle : state.openHandles) {
    const int id = platform::MidiInDeviceOf(handle);
    const auto opened = state.openEntries.find(handle);
    size_t match = wanted.size();
    for (size_t i = 0; i < wanted.size() && id >= 0 && opened != state.openEntries.end(); ++i)
      if (wanted[i]->deviceId == id && SameInput(*wanted[i], opened->second) && !isOpen[i]) match = i;
    if (match < wanted.size()) {
      isOpen[match] = true;
      opened->second = *wanted[match];
      kept.push_back(handle);
    } else {
      CloseHandle(state, handle);
    }
  }
  state.openHandles = std::move(kept);
  bool daw = false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (wanted[i]->deviceId == -1) daw = true;
    else if (!isOpen[i]) OpenEntry(state, *wanted[i]);
  }
  state.dawSourceEnabled = daw;
  if (!daw) state.sources.erase(0);
  Changed(state);
}

bool IsSoundInputName(std::string_view name) { return name.starts_with(kAudioInputPrefix); }

std::string SelectedDeviceName(const NoteState& state) {
  if (state.selectedIndex >= 0 && state.selectedIndex < static_cast<int>(state.devices.size()))
    return state.devices[static_cast<size_t>(state.selectedIndex)].name;
  return "";
}

}  // namespace veltrano
