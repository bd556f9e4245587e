// --list-midi: the MIDI inputs as the device menu would list them, on the console and in
// midi_devices.txt beside the program (UTF-16 little-endian, no byte-order mark).
#include <string>

#include "input/note_state.h"
#include "platform/daw_port.h"
#include "platform/process.h"
#include "platform/utf.h"

namespace veltrano {

std::string MidiListing() {
  NoteState state;
  ListDevices(state);  // listing subscribes to nothing
  std::string listing;
  for (const MidiInputDevice& device : state.devices) listing += device.name + "\r\n";
  listing += std::string("daw_port=") + (HasLoopbackPort(state) ? "1" : "0") + "\r\n";
  return listing;
}

int RunListMidiMode() {
  platform::SelectSystemMidi();
  const std::string listing = MidiListing();
  platform::WriteConsoleText(listing);
  platform::WriteWholeFile(platform::FileBesideProgram("midi_devices.txt"), platform::Utf16LittleEndian(listing));
  return 0;
}

}  // namespace veltrano
