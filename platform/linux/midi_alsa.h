// The ALSA sequencer backend: devices are the readable, subscribable ports of other
// clients; the DAW port is our writable port "Veltrano MIDI In" of client "Veltrano".
// Every sequencer call happens on the main thread.
#pragma once

#include <atomic>
#include <string>

#include "platform/daw_port.h"
#include "platform/linux/result_code.h"
#include "platform/midi.h"

namespace platform::alsa {

bool Open();      // false when there is no sequencer, or it is of no use
int OpenError();  // errno of the failed open; 0 when it opened
void Close();     // our ports, the loop's watches and the client
const MidiBackend& Backend();
// Creates the DAW port (main thread, before the worker starts); the worker's OpenDaw
// only reports how that went and hands over its handlers.
void PrepareDaw();
DawStatus OpenDaw(const DawPortHandlers& handlers, std::uint32_t& result);
void CloseDaw();
std::string ClientName();
void SetChangedHandler(void (*changed)(void*), void* user);

// The DAW port's handlers, handed from the port worker to the main thread.
struct PublishedHandlers {
  std::atomic<void (*)(std::uint32_t, void*)> message{nullptr};
  std::atomic<void (*)(void*)> released{nullptr};
  std::atomic<void (*)(void*)> lost{nullptr};
  std::atomic<void*> user{nullptr};
  std::atomic<bool> published{false};
  void Publish(const DawPortHandlers& handlers);
  void Withdraw();
  bool Get(DawPortHandlers& handlers) const;  // false while none are published
};

}  // namespace platform::alsa
