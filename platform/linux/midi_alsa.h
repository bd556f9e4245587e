// The ALSA sequencer backend: devices are the readable, subscribable ports of other
// clients; the DAW port is our writable port "Veltrano MIDI In" of client "Veltrano".
#pragma once

#include <string>

#include "platform/daw_port.h"
#include "platform/midi.h"

namespace platform::alsa {

bool Open();  // false when there is no sequencer
const MidiBackend& Backend();
int OpenDaw(const DawPortHandlers& handlers, std::uint32_t& result);
void CloseDaw();
std::string ClientName();
void SetChangedHandler(void (*changed)(void*), void* user);

}  // namespace platform::alsa
