// The ALSA sequencer backend's decisions over events. Each rule that rests on how the
// kernel's sequencer behaves says so in one line.
#include "platform/linux/alsa_events.h"

namespace platform::alsa {
namespace {

// Newer headers name these; the kernel has had them since Linux 6.5.
#ifdef SND_SEQ_PORT_CAP_INACTIVE
constexpr unsigned kCapInactive = SND_SEQ_PORT_CAP_INACTIVE;
#else
constexpr unsigned kCapInactive = 1u << 8;
#endif
#ifdef SND_SEQ_PORT_CAP_UMP_ENDPOINT
constexpr unsigned kCapUmpEndpoint = SND_SEQ_PORT_CAP_UMP_ENDPOINT;
#else
constexpr unsigned kCapUmpEndpoint = 1u << 9;
#endif

bool FromAnnounce(const snd_seq_event_t& ev) {
  return ev.source.client == SND_SEQ_CLIENT_SYSTEM && ev.source.port == SND_SEQ_PORT_SYSTEM_ANNOUNCE;
}

SeqAddress Announced(const snd_seq_event_t& ev) { return {ev.data.addr.client, ev.data.addr.port}; }

bool Known(const SeqState& state, const SeqAddress& port) {
  return state.listed.count(port) != 0 || state.open.count(port) != 0;
}

}  // namespace

bool IsDevicePort(int client, int self, const SeqPortFacts& port) {
  if (client == self || client == SND_SEQ_CLIENT_SYSTEM) return false;  // not ours, not the timer and announce ports
  const unsigned caps = port.capability;
  if (!(caps & SND_SEQ_PORT_CAP_READ) || !(caps & SND_SEQ_PORT_CAP_SUBS_READ) || (caps & SND_SEQ_PORT_CAP_NO_EXPORT))
    return false;
  // A MIDI 2.0 endpoint port repeats its group ports' events with the group port as the
  // source: listed, it would be silent alone and double every event beside them.
  if (caps & (kCapUmpEndpoint | kCapInactive)) return false;
  return (port.type & (SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_APPLICATION)) != 0;
}

bool NeedsPortFacts(const snd_seq_event_t& ev, const SeqState& state, SeqAddress& port) {
  if (!FromAnnounce(ev) || (ev.type != SND_SEQ_EVENT_PORT_START && ev.type != SND_SEQ_EVENT_PORT_CHANGE)) return false;
  port = Announced(ev);
  return port.client != state.self;
}

SeqAction DecideEvent(const snd_seq_event_t& ev, const SeqState& state, const SeqPortFacts* facts) {
  SeqAction action;
  switch (ev.type) {
    case SND_SEQ_EVENT_PORT_SUBSCRIBED:
    case SND_SEQ_EVENT_PORT_UNSUBSCRIBED: {
      // The kernel sends both copies of a (un)subscription notice from 0:1 and rewrites
      // the broadcast copy's dest: only data.connect.dest names the port concerned.
      const snd_seq_addr_t& dest = ev.data.connect.dest;
      if (state.dawPort < 0 || dest.client != state.self || dest.port != state.dawPort) return action;
      action.rescan = true;  // a port that feeds the DAW port is heard through it only
      action.countDawSenders = ev.type == SND_SEQ_EVENT_PORT_UNSUBSCRIBED;
      return action;
    }
    case SND_SEQ_EVENT_CLIENT_START:
      // A client's ports announce themselves.
      return action;
    case SND_SEQ_EVENT_CLIENT_EXIT:
      // Its exit sends PORT_EXIT for each port first; what it sent straight to the DAW
      // port, without a subscription, has no unsubscription to end it.
      if (FromAnnounce(ev) && state.dawSenders.count(ev.data.addr.client) != 0) action.dawSenderExited = ev.data.addr.client;
      return action;
    case SND_SEQ_EVENT_PORT_START:
    case SND_SEQ_EVENT_PORT_CHANGE: {
      if (!FromAnnounce(ev)) return action;
      const SeqAddress port = Announced(ev);
      if (port.client == state.self) return action;
      const bool device = facts != nullptr && IsDevicePort(port.client, state.self, *facts);
      // A change can also make a listed port stop being an input (renamed, made inactive).
      action.rescan = device || (ev.type == SND_SEQ_EVENT_PORT_CHANGE && Known(state, port));
      return action;
    }
    case SND_SEQ_EVENT_PORT_EXIT: {
      if (!FromAnnounce(ev)) return action;
      const SeqAddress port = Announced(ev);
      action.rescan = port.client != state.self && Known(state, port);
      return action;
    }
    default:
      break;
  }
  std::uint32_t message = 0;
  if (!PackSeqEvent(EventFields(ev), message)) return action;
  if (state.dawPort >= 0 && ev.dest.client == state.self && ev.dest.port == state.dawPort) {
    action.daw = true;
    action.dawSender = ev.source.client;
    action.message = message;
    return action;
  }
  const auto found = state.open.find({ev.source.client, ev.source.port});
  if (found == state.open.end()) return action;
  action.deliver = true;
  action.handle = found->second;
  action.message = message;
  return action;
}

std::vector<SeqDelivery> OverrunDeliveries(const SeqState& state) {
  std::vector<SeqDelivery> resets;
  for (const auto& [address, handle] : state.open) resets.push_back({false, handle, 0xFF});
  if (state.dawPort >= 0) resets.push_back({true, 0, 0xFF});
  return resets;
}

SeqEvent EventFields(const snd_seq_event_t& ev) {
  SeqEvent e;
  switch (ev.type) {
    case SND_SEQ_EVENT_NOTEON: e.kind = SeqKind::NoteOn; break;
    case SND_SEQ_EVENT_NOTEOFF: e.kind = SeqKind::NoteOff; break;
    case SND_SEQ_EVENT_KEYPRESS: e.kind = SeqKind::KeyPressure; break;
    case SND_SEQ_EVENT_CONTROLLER: e.kind = SeqKind::Controller; break;
    case SND_SEQ_EVENT_PGMCHANGE: e.kind = SeqKind::Program; break;
    case SND_SEQ_EVENT_CHANPRESS: e.kind = SeqKind::ChannelPressure; break;
    case SND_SEQ_EVENT_PITCHBEND: e.kind = SeqKind::PitchBend; break;
    case SND_SEQ_EVENT_STOP: e.kind = SeqKind::Stop; return e;
    case SND_SEQ_EVENT_RESET: e.kind = SeqKind::Reset; return e;
    default: return e;
  }
  if (e.kind == SeqKind::NoteOn || e.kind == SeqKind::NoteOff || e.kind == SeqKind::KeyPressure) {
    e.channel = ev.data.note.channel;
    e.note = ev.data.note.note;
    e.velocity = ev.data.note.velocity;
  } else {
    // A controller number past 127 is no MIDI 1.0 controller: masked, 192 would become
    // the sustain pedal.
    if (e.kind == SeqKind::Controller && ev.data.control.param > 127) return SeqEvent{};
    e.channel = ev.data.control.channel;
    e.param = static_cast<int>(ev.data.control.param);
    e.value = ev.data.control.value;
  }
  return e;
}

const std::vector<int>& AcceptedEventTypes() {
  static const std::vector<int> types = {
      SND_SEQ_EVENT_NOTEON,          SND_SEQ_EVENT_NOTEOFF,         SND_SEQ_EVENT_KEYPRESS,
      SND_SEQ_EVENT_CONTROLLER,      SND_SEQ_EVENT_PGMCHANGE,       SND_SEQ_EVENT_CHANPRESS,
      SND_SEQ_EVENT_PITCHBEND,       SND_SEQ_EVENT_STOP,            SND_SEQ_EVENT_RESET,
      SND_SEQ_EVENT_PORT_START,      SND_SEQ_EVENT_PORT_EXIT,       SND_SEQ_EVENT_PORT_CHANGE,
      SND_SEQ_EVENT_PORT_SUBSCRIBED, SND_SEQ_EVENT_PORT_UNSUBSCRIBED, SND_SEQ_EVENT_CLIENT_EXIT,
  };
  return types;
}

}  // namespace platform::alsa
