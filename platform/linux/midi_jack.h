// The JACK MIDI backend: devices are other clients' MIDI output ports, each opened one
// on an input port of ours; the DAW port is our input port "Veltrano MIDI In".
#pragma once

#include <string>

#include "platform/daw_port.h"
#include "platform/linux/result_code.h"
#include "platform/midi.h"

namespace platform::jack {

// Connects to a JACK server that already runs (never starts one).
bool Open();
const MidiBackend& Backend();
int OpenDaw(const DawPortHandlers& handlers, std::uint32_t& result);
void CloseDaw();
std::string ClientName();
void SetChangedHandler(void (*changed)(void*), void* user);
// A server this process was a client of has gone away.
bool ServerDied();

}  // namespace platform::jack
