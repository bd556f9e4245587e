// The program's own MIDI input port "Veltrano MIDI In" that other programs (a DAW) send
// to, on the MIDI facility in use; and the choice of that facility. Handlers run on the
// facility's threads.
// A backend provides: SelectSystemMidi (which also sets the MIDI input backend of
// platform/midi.h), CurrentMidiFacility, PrepareDawPort, OpenDawPort, CloseDawPort,
// DawPortClientName, CloseSystemMidi, SetMidiDevicesChangedHandler, SetMidiServerHandler.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct DawPortHandlers {
  void (*message)(std::uint32_t message, void* user);  // a packed short message arrived
  void (*released)(void* user);                        // the last sender let go of the port
  void (*lost)(void* user);                            // the facility went away with the port
  void* user;
};

// The port's state: Starting until the facility has answered. The numbers are those the
// status line of trace.log writes.
enum class DawStatus : std::uint32_t { Starting = 0, Ready = 1, Unavailable = 2, Failed = 3 };

// Result codes reported with a status; backends turn their native codes into these or
// into 0x8007xxxx codes of their own.
constexpr std::uint32_t kResultNoFacility = 0x80040154u;  // no MIDI facility at all
constexpr std::uint32_t kResultPortLost = 0x80070020u;    // the facility went away with the port
constexpr std::uint32_t kResultFailed = 0x80004005u;      // any other failure

// The MIDI facility in use, which the status texts name.
enum class MidiFacility { None, AlsaSequencer, Jack, WindowsMidiServices };
MidiFacility CurrentMidiFacility();

// Makes, on the main thread before the port worker starts, what the facility cannot make
// from another thread (nothing, for a facility that locks for itself).
void PrepareDawPort();
// Creates the port; the status and, for failures, a result code.
DawStatus OpenDawPort(const DawPortHandlers& handlers, std::uint32_t& result);
void CloseDawPort();
// The client name the port was published under ("Veltrano" unless it was taken).
std::string DawPortClientName();

// Chooses the system's MIDI facility and sets the MIDI input backend to it (the Linux
// backend: VELTRANO_MIDI = alsa, jack or none, else the ALSA sequencer when it opens,
// else a JACK server that already runs, else none).
void SelectSystemMidi();
// Lets go of the facility at the end of the run (main thread).
void CloseSystemMidi();
// Called when devices appear or disappear (on the facility's thread).
void SetMidiDevicesChangedHandler(void (*changed)(void* user), void* user);
// A MIDI server that can stop under the program and start again (JACK): it stopped (its
// inputs and the DAW port went with it), or one answers again (its inputs are counted
// again by themselves; the DAW port can be opened anew).
enum class MidiServerEvent { Stopped = 1, FoundAgain = 2 };
// Called on the facility's thread.
void SetMidiServerHandler(void (*handler)(MidiServerEvent event, void* user), void* user);

}  // namespace platform
