// ALSA sequencer. Its descriptors join the GLib main loop, so events are read on the main
// thread and handed on as packed short messages; announce events trigger a rescan.
#include "platform/linux/midi_alsa.h"

#include <alsa/asoundlib.h>
#include <glib-unix.h>
#include <glib.h>

#include <map>
#include <vector>

#include "platform/midi_convert.h"

namespace platform::alsa {
namespace {

snd_seq_t* gSeq = nullptr;
int gInputPort = -1;  // receives from the opened devices
int gDawPort = -1;
DawPortHandlers gDaw{};
struct Address {
  int client, port;
};
std::vector<Address> gDevices;         // by device number, from the last count
std::map<long, MidiHandle> gBySource;  // client << 8 | port -> handle
std::map<MidiHandle, Address> gOpen;
MidiShortCallback gCallback = nullptr;
void* gInstance = nullptr;
MidiHandle gNextHandle = 1000;
void (*gChanged)(void*) = nullptr;
void* gChangedUser = nullptr;

long Key(int client, int port) { return static_cast<long>(client) << 8 | port; }

SeqEvent Fields(const snd_seq_event_t* ev) {
  SeqEvent e;
  switch (ev->type) {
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
    e.channel = ev->data.note.channel;
    e.note = ev->data.note.note;
    e.velocity = ev->data.note.velocity;
  } else {
    e.channel = ev->data.control.channel;
    e.param = static_cast<int>(ev->data.control.param);
    e.value = ev->data.control.value;
  }
  return e;
}

gboolean OnInput(gint, GIOCondition, gpointer) {
  snd_seq_event_t* ev = nullptr;
  while (gSeq != nullptr && snd_seq_event_input(gSeq, &ev) >= 0 && ev != nullptr) {
    if (ev->source.client == SND_SEQ_CLIENT_SYSTEM && ev->source.port == SND_SEQ_PORT_SYSTEM_ANNOUNCE) {
      if (ev->type == SND_SEQ_EVENT_PORT_START || ev->type == SND_SEQ_EVENT_PORT_EXIT ||
          ev->type == SND_SEQ_EVENT_CLIENT_START || ev->type == SND_SEQ_EVENT_CLIENT_EXIT) {
        if (gChanged) gChanged(gChangedUser);
      }
    } else if (ev->type == SND_SEQ_EVENT_PORT_UNSUBSCRIBED && ev->dest.port == gDawPort) {
      snd_seq_query_subscribe_t* query;
      snd_seq_query_subscribe_alloca(&query);
      snd_seq_addr_t root{static_cast<unsigned char>(snd_seq_client_id(gSeq)), static_cast<unsigned char>(gDawPort)};
      snd_seq_query_subscribe_set_root(query, &root);
      snd_seq_query_subscribe_set_type(query, SND_SEQ_QUERY_SUBS_WRITE);
      snd_seq_query_subscribe_set_index(query, 0);
      if (snd_seq_query_port_subscribers(gSeq, query) < 0 && gDaw.released) gDaw.released(gDaw.user);
    } else {
      std::uint32_t message;
      if (PackSeqEvent(Fields(ev), message)) {
        if (ev->dest.port == gDawPort && gDawPort >= 0) {
          if (gDaw.message) gDaw.message(message, gDaw.user);
        } else {
          const auto found = gBySource.find(Key(ev->source.client, ev->source.port));
          if (found != gBySource.end() && gCallback) gCallback(found->second, message, gInstance);
        }
      }
    }
    if (snd_seq_event_input_pending(gSeq, 0) <= 0) break;
  }
  return G_SOURCE_CONTINUE;
}

int Count() {
  gDevices.clear();
  if (gSeq == nullptr) return 0;
  const int self = snd_seq_client_id(gSeq);
  snd_seq_client_info_t* client;
  snd_seq_port_info_t* port;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(gSeq, client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    if (id == self || id == SND_SEQ_CLIENT_SYSTEM) continue;  // not the timer and announce ports, not ours
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(gSeq, port) >= 0) {
      const unsigned caps = snd_seq_port_info_get_capability(port);
      if ((caps & SND_SEQ_PORT_CAP_READ) && (caps & SND_SEQ_PORT_CAP_SUBS_READ) && !(caps & SND_SEQ_PORT_CAP_NO_EXPORT))
        gDevices.push_back({id, snd_seq_port_info_get_port(port)});
    }
  }
  return static_cast<int>(gDevices.size());
}

bool DeviceName(int id, std::string& name) {
  if (gSeq == nullptr || id < 0 || static_cast<size_t>(id) >= gDevices.size()) return false;
  snd_seq_port_info_t* port;
  snd_seq_port_info_alloca(&port);
  if (snd_seq_get_any_port_info(gSeq, gDevices[id].client, gDevices[id].port, port) < 0) return false;
  name = snd_seq_port_info_get_name(port);
  return true;
}

bool OpenDevice(int id, MidiShortCallback callback, void* instance, MidiHandle& handle) {
  if (gSeq == nullptr || id < 0 || static_cast<size_t>(id) >= gDevices.size()) return false;
  const Address a = gDevices[static_cast<size_t>(id)];
  if (snd_seq_connect_from(gSeq, gInputPort, a.client, a.port) < 0) return false;
  handle = gNextHandle++;
  gOpen[handle] = a;
  gBySource[Key(a.client, a.port)] = handle;
  gCallback = callback;
  gInstance = instance;
  return true;
}

void Nothing(MidiHandle) {}

void CloseDevice(MidiHandle handle) {
  const auto found = gOpen.find(handle);
  if (found == gOpen.end()) return;
  if (gSeq) snd_seq_disconnect_from(gSeq, gInputPort, found->second.client, found->second.port);
  gBySource.erase(Key(found->second.client, found->second.port));
  gOpen.erase(found);
}

int DeviceOf(MidiHandle handle) {
  const auto found = gOpen.find(handle);
  if (gSeq == nullptr || found == gOpen.end()) return -1;
  const Address a = found->second;
  // A client that left and a new one with its number: the subscription went with the old one.
  snd_seq_port_subscribe_t* subscription;
  snd_seq_port_subscribe_alloca(&subscription);
  const snd_seq_addr_t sender{static_cast<unsigned char>(a.client), static_cast<unsigned char>(a.port)};
  const snd_seq_addr_t dest{static_cast<unsigned char>(snd_seq_client_id(gSeq)), static_cast<unsigned char>(gInputPort)};
  snd_seq_port_subscribe_set_sender(subscription, &sender);
  snd_seq_port_subscribe_set_dest(subscription, &dest);
  if (snd_seq_get_port_subscription(gSeq, subscription) < 0) return -1;
  for (size_t id = 0; id < gDevices.size(); ++id)
    if (gDevices[id].client == a.client && gDevices[id].port == a.port) return static_cast<int>(id);
  return -1;
}

const MidiBackend kBackend = {"alsa", Count, DeviceName, OpenDevice, Nothing, Nothing, Nothing, CloseDevice, DeviceOf};

// Quiet: a missing sequencer is an ordinary case, not an error to print.
void SilentError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

bool Open() {
  if (gSeq != nullptr) return true;
  snd_lib_error_set_handler(SilentError);
  if (snd_seq_open(&gSeq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
    gSeq = nullptr;
    return false;
  }
  snd_seq_set_client_name(gSeq, "Veltrano");
  gInputPort = snd_seq_create_simple_port(gSeq, "Veltrano input",
                                          SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                          SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  snd_seq_connect_from(gSeq, gInputPort, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
  const int count = snd_seq_poll_descriptors_count(gSeq, POLLIN);
  std::vector<pollfd> fds(static_cast<size_t>(count));
  snd_seq_poll_descriptors(gSeq, fds.data(), static_cast<unsigned>(count), POLLIN);
  for (const pollfd& fd : fds) g_unix_fd_add(fd.fd, G_IO_IN, OnInput, nullptr);
  return true;
}

const MidiBackend& Backend() { return kBackend; }

int OpenDaw(const DawPortHandlers& handlers, std::uint32_t& result) {
  result = 0;
  if (gSeq == nullptr) {
    result = kResultNoFacility;
    return kDawUnavailable;
  }
  gDaw = handlers;
  const int port = snd_seq_create_simple_port(gSeq, "Veltrano MIDI In", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (port < 0) {
    result = ResultFromCode(-port);
    return kDawFailed;
  }
  gDawPort = port;
  return kDawReady;
}

void CloseDaw() {
  if (gSeq != nullptr && gDawPort >= 0) snd_seq_delete_simple_port(gSeq, gDawPort);
  gDawPort = -1;
}

std::string ClientName() { return gSeq ? "Veltrano" : ""; }

void SetChangedHandler(void (*changed)(void*), void* user) {
  gChanged = changed;
  gChangedUser = user;
}

}  // namespace platform::alsa
