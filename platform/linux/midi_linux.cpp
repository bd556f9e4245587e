// Chooses the MIDI facility once at start-up: the one place that knows there are two.
// The choice is a table of the facility's functions; every call below goes through it.
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/daw_port.h"
#include "platform/linux/midi_alsa.h"
#include "platform/linux/midi_jack.h"

namespace platform {
namespace {

struct Facility {
  MidiFacility kind;
  const MidiBackend& (*backend)();
  void (*prepareDaw)();
  DawStatus (*openDaw)(const DawPortHandlers& handlers, std::uint32_t& result);
  void (*closeDaw)();
  std::string (*clientName)();
  void (*close)();
};

void Nothing() {}

const Facility kAlsa = {MidiFacility::AlsaSequencer, alsa::Backend, alsa::PrepareDaw, alsa::OpenDaw,
                        alsa::CloseDaw,              alsa::ClientName, alsa::Close};
const Facility kJack = {MidiFacility::Jack, jack::Backend, Nothing, jack::OpenDaw, jack::CloseDaw, jack::ClientName,
                        jack::Close};

const Facility* gFacility = nullptr;  // none

}  // namespace

std::uint32_t ResultFromCode(int code) {
  return code > 0 ? 0x80070000u | (static_cast<std::uint32_t>(code) & 0xFFFFu) : kResultFailed;
}

MidiFacility CurrentMidiFacility() { return gFacility ? gFacility->kind : MidiFacility::None; }

void SelectSystemMidi() {
  const char* choice = std::getenv("VELTRANO_MIDI");
  const std::string wanted = choice ? choice : "";
  gFacility = nullptr;
  if (wanted == "none") {
  } else if (wanted == "alsa") {
    if (alsa::Open()) gFacility = &kAlsa;
  } else if (wanted == "jack") {
    if (jack::Open(true)) gFacility = &kJack;
  } else if (alsa::Open()) {
    gFacility = &kAlsa;
  } else if (jack::Open()) {
    gFacility = &kJack;
  }
  SetMidiBackend(gFacility ? &gFacility->backend() : nullptr);
}

namespace jack {
bool IsTheMidiFacility() { return gFacility == &kJack; }
}  // namespace jack

void PrepareDawPort() {
  if (gFacility) gFacility->prepareDaw();
}

DawStatus OpenDawPort(const DawPortHandlers& handlers, std::uint32_t& result) {
  if (gFacility) return gFacility->openDaw(handlers, result);
  // No /dev/snd/seq (ENOENT) or no sequencer module (ENODEV) means there is none; any
  // other refusal (EACCES without the seat's access) is a failure with its code.
  const int error = alsa::OpenError();
  if (error != 0 && error != ENOENT && error != ENODEV) {
    result = ResultFromCode(error);
    return DawStatus::Failed;
  }
  result = kResultNoFacility;
  return DawStatus::Unavailable;
}

void CloseSystemMidi() {
  if (gFacility) gFacility->close();
  SetMidiBackend(nullptr);
}

void CloseDawPort() {
  if (gFacility) gFacility->closeDaw();
}

std::string DawPortClientName() { return gFacility ? gFacility->clientName() : ""; }

void SetMidiDevicesChangedHandler(void (*changed)(void*), void* user) {
  alsa::SetChangedHandler(changed, user);
  jack::SetChangedHandler(changed, user);
}

void SetMidiServerHandler(void (*handler)(MidiServerEvent, void*), void* user) { jack::SetServerHandler(handler, user); }

}  // namespace platform
