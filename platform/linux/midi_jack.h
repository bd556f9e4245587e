// The JACK MIDI backend: devices are other clients' MIDI output ports, each opened one
// on an input port of ours; the DAW port is our input port "Veltrano MIDI In". Our client
// lives in the bridge process (jack_bridge.h), one per server.
#pragma once

#include <string>

#include "platform/audio_capture.h"
#include "platform/daw_port.h"
#include "platform/linux/result_code.h"
#include "platform/midi.h"

namespace platform::jack {

// The executable started as the bridge: the running one unless set (a program other than
// Veltrano that uses this backend names the Veltrano executable).
void SetBridgeProgram(const std::string& path);
// Connects to a JACK server that already runs (never starts one). `askedFor`: JACK was
// chosen by name, so a server that is slow to answer or refuses a first try is waited for
// a little (about a second when there is none).
bool Open(bool askedFor = false);
// Ends the bridge and stops following servers.
void Close();
const MidiBackend& Backend();
// Other clients' audio outputs as sound inputs ("system:capture_1"), on the same bridge.
const AudioCaptureBackend& SoundInputs();
// Whether JACK is the MIDI facility SelectSystemMidi chose (midi_linux.cpp).
bool IsTheMidiFacility();
DawStatus OpenDaw(const DawPortHandlers& handlers, std::uint32_t& result);
void CloseDaw();
std::string ClientName();
void SetChangedHandler(void (*changed)(void*), void* user);
void SetServerHandler(void (*handler)(MidiServerEvent, void*), void* user);
// The built-in sound on the bridge of the moment (a new server needs it opened again):
// false, with the reason, when it cannot sound.
bool OpenSound(const std::string& soundFont, std::string& why);
void PlaySound(std::uint32_t message);
void CloseSound();

}  // namespace platform::jack
