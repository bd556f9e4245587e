// Chooses the MIDI facility once at start-up; the one switch between the ALSA
// sequencer and JACK.
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/daw_port.h"
#include "platform/linux/midi_alsa.h"
#include "platform/linux/midi_jack.h"

namespace platform {
namespace {

enum class Facility { None, Alsa, Jack };
Facility gFacility = Facility::None;

}  // namespace

std::uint32_t ResultFromCode(int code) {
  return code > 0 ? 0x80070000u | (static_cast<std::uint32_t>(code) & 0xFFFFu) : kResultFailed;
}

MidiFacility CurrentMidiFacility() {
  switch (gFacility) {
    case Facility::Alsa: return MidiFacility::AlsaSequencer;
    case Facility::Jack: return MidiFacility::Jack;
    case Facility::None: break;
  }
  return MidiFacility::None;
}

void SelectSystemMidi() {
  const char* choice = std::getenv("VELTRANO_MIDI");
  const std::string wanted = choice ? choice : "";
  gFacility = Facility::None;
  if (wanted == "none") {
  } else if (wanted == "alsa") {
    if (alsa::Open()) gFacility = Facility::Alsa;
  } else if (wanted == "jack") {
    if (jack::Open()) gFacility = Facility::Jack;
  } else if (alsa::Open()) {
    gFacility = Facility::Alsa;
  } else if (jack::Open()) {
    gFacility = Facility::Jack;
  }
  switch (gFacility) {
    case Facility::Alsa: SetMidiBackend(&alsa::Backend()); break;
    case Facility::Jack: SetMidiBackend(&jack::Backend()); break;
    case Facility::None: SetMidiBackend(nullptr); break;
  }
}

void PrepareDawPort() {
  if (gFacility == Facility::Alsa) alsa::PrepareDaw();
}

int OpenDawPort(const DawPortHandlers& handlers, std::uint32_t& result) {
  switch (gFacility) {
    case Facility::Alsa: return alsa::OpenDaw(handlers, result);
    case Facility::Jack: return jack::OpenDaw(handlers, result);
    case Facility::None: break;
  }
  // No /dev/snd/seq (ENOENT) or no sequencer module (ENODEV) means there is none; any
  // other refusal (EACCES without the seat's access) is a failure with its code.
  const int error = alsa::OpenError();
  if (error != 0 && error != ENOENT && error != ENODEV) {
    result = ResultFromCode(error);
    return kDawFailed;
  }
  result = kResultNoFacility;
  return kDawUnavailable;
}

void CloseSystemMidi() {
  if (gFacility == Facility::Alsa) alsa::Close();
  if (gFacility == Facility::Jack) jack::Close();
  SetMidiBackend(nullptr);
}

void CloseDawPort() {
  if (gFacility == Facility::Alsa) alsa::CloseDaw();
  if (gFacility == Facility::Jack) jack::CloseDaw();
}

std::string DawPortClientName() {
  if (gFacility == Facility::Alsa) return alsa::ClientName();
  if (gFacility == Facility::Jack) return jack::ClientName();
  return "";
}

void SetMidiDevicesChangedHandler(void (*changed)(void*), void* user) {
  alsa::SetChangedHandler(changed, user);
  jack::SetChangedHandler(changed, user);
}

void SetMidiServerHandler(void (*handler)(MidiServerEvent, void*), void* user) { jack::SetServerHandler(handler, user); }

}  // namespace platform
