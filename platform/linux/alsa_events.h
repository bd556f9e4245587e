// The ALSA sequencer backend's decisions, as plain functions over a sequencer event and a
// small record of what the backend holds: which source a message goes to, whether the
// inputs must be counted again, when the DAW port may have been let go, what an input
// overrun ends, and which ports are inputs at all. The sequencer calls stay in
// midi_alsa.cpp; these need no sequencer and are tested with constructed events.
#pragma once

#include <alsa/asoundlib.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "platform/midi.h"
#include "platform/midi_convert.h"

namespace platform::alsa {

struct SeqAddress {
  int client = -1, port = -1;
  friend bool operator<(const SeqAddress& a, const SeqAddress& b) {
    return a.client != b.client ? a.client < b.client : a.port < b.port;
  }
  friend bool operator==(const SeqAddress& a, const SeqAddress& b) { return a.client == b.client && a.port == b.port; }
};

// What the backend holds when an event arrives (main thread).
struct SeqState {
  int self = -1;       // our client number
  int dawPort = -1;    // "Veltrano MIDI In", -1 while there is none
  std::map<SeqAddress, MidiHandle> open;  // inputs we subscribed, by sender
  std::set<SeqAddress> listed;            // the ports of the last device count
  std::set<int> dawSenders;               // clients whose events reached the DAW port
};

// A port as the sequencer describes it.
struct SeqPortFacts {
  unsigned capability = 0;
  unsigned type = 0;
};

// Is this port of client `client` an input the device list shows?
bool IsDevicePort(int client, int self, const SeqPortFacts& port);

// The port an announcement is about whose description the decision needs (a port that
// appeared or changed), or none.
bool NeedsPortFacts(const snd_seq_event_t& event, const SeqState& state, SeqAddress& port);

struct SeqAction {
  bool deliver = false;   // `message` goes to input `handle`
  bool daw = false;       // `message` goes to the DAW port's handler
  MidiHandle handle = 0;
  std::uint32_t message = 0;
  bool rescan = false;             // the device list may have changed
  bool countDawSenders = false;    // a sender let go of the DAW port: are any left?
  int dawSender = -1;              // with `daw`: the client that sent the message
  // A client that played into the DAW port exited (it may never have subscribed, only
  // sent to the port directly): the DAW port's notes end.
  int dawSenderExited = -1;
};

// The decision for one event. `facts` describes the port NeedsPortFacts named (null when
// none was asked for or it could not be read).
SeqAction DecideEvent(const snd_seq_event_t& event, const SeqState& state, const SeqPortFacts* facts);

// The input FIFO overflowed: events were lost for good, note-offs among them. Every
// source's notes end as a reset would (the DAW port's too when it exists), and the
// inputs are counted again.
struct SeqDelivery {
  bool daw = false;
  MidiHandle handle = 0;
  std::uint32_t message = 0;
};
std::vector<SeqDelivery> OverrunDeliveries(const SeqState& state);

// A sequencer event's fields for the message packer; Other for events that carry none.
SeqEvent EventFields(const snd_seq_event_t& event);

// The event types the client lets in: channel messages, Stop and Reset, and the port and
// subscription announcements the decisions use (clock, active sensing and system
// exclusive never fill the input FIFO or wake the loop).
const std::vector<int>& AcceptedEventTypes();

}  // namespace platform::alsa
