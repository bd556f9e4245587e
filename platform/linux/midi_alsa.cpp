// ALSA sequencer. Its descriptors join the GLib main loop, so events are read on the main
// thread; what each event means is decided in alsa_events.cpp, and this file only makes
// the sequencer calls. alsa-lib's sequencer handle has no locking: every call on it is
// made on the main thread, the DAW port's too (the port worker only reports).
#include "platform/linux/midi_alsa.h"

#include <glib-unix.h>
#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <vector>

#include "platform/linux/alsa_events.h"

namespace platform::alsa {
namespace {

// The kernel's default input pool holds 200 events; a burst of them must not overflow it.
constexpr int kInputPool = 2000;

snd_seq_t* gSeq = nullptr;
int gInputPort = -1;  // receives from the opened devices
int gOpenError = 0;   // errno of a failed open
std::vector<guint> gSources;
SeqState gState;
std::vector<SeqAddress> gDevices;  // by device number, from the last count
std::map<MidiHandle, SeqAddress> gOpen;
MidiShortCallback gCallback = nullptr;
void* gInstance = nullptr;
MidiHandle gNextHandle = 1000;
void (*gChanged)(void*) = nullptr;
void* gChangedUser = nullptr;
bool gDawPrepared = false;
int gDawCreated = 0;  // the DAW port's number, or -errno
PublishedHandlers gDaw;

bool PortFacts(const SeqAddress& address, SeqPortFacts& facts) {
  snd_seq_port_info_t* port;
  snd_seq_port_info_alloca(&port);
  if (snd_seq_get_any_port_info(gSeq, address.client, address.port, port) < 0) return false;
  facts = {snd_seq_port_info_get_capability(port), snd_seq_port_info_get_type(port)};
  return true;
}

// The ports subscribed to write into our DAW port.
std::vector<SeqAddress> DawSenders() {
  std::vector<SeqAddress> senders;
  if (gSeq == nullptr || gState.dawPort < 0) return senders;
  snd_seq_query_subscribe_t* query;
  snd_seq_query_subscribe_alloca(&query);
  const snd_seq_addr_t root{static_cast<unsigned char>(gState.self), static_cast<unsigned char>(gState.dawPort)};
  snd_seq_query_subscribe_set_root(query, &root);
  snd_seq_query_subscribe_set_type(query, SND_SEQ_QUERY_SUBS_WRITE);
  for (int index = 0;; ++index) {
    snd_seq_query_subscribe_set_index(query, index);
    if (snd_seq_query_port_subscribers(gSeq, query) < 0) break;
    const snd_seq_addr_t* sender = snd_seq_query_subscribe_get_addr(query);
    senders.push_back({sender->client, sender->port});
  }
  return senders;
}

void Deliver(bool daw, MidiHandle handle, std::uint32_t message) {
  DawPortHandlers handlers;
  if (daw) {
    if (gDaw.Get(handlers) && handlers.message) handlers.message(message, handlers.user);
  } else if (gCallback) {
    gCallback(handle, message, gInstance);
  }
}

gboolean OnInput(gint, GIOCondition, gpointer) {
  bool rescan = false, countSenders = false, senderExited = false;
  while (gSeq != nullptr) {
    snd_seq_event_t* ev = nullptr;
    const int got = snd_seq_event_input(gSeq, &ev);
    if (got == -ENOSPC) {
      // The kernel cleared the overflowing FIFO: what it held is lost. Reading goes on.
      for (const SeqDelivery& reset : OverrunDeliveries(gState)) Deliver(reset.daw, reset.handle, reset.message);
      rescan = true;
      continue;
    }
    if (got < 0 || ev == nullptr) break;  // -EAGAIN: nothing left to read
    SeqAddress announced;
    SeqPortFacts facts;
    const bool described = NeedsPortFacts(*ev, gState, announced) && PortFacts(announced, facts);
    const SeqAction action = DecideEvent(*ev, gState, described ? &facts : nullptr);
    if (action.deliver || action.daw) Deliver(action.daw, action.handle, action.message);
    rescan = rescan || action.rescan;
    countSenders = countSenders || action.countDawSenders;
    if (action.daw) gState.dawSenders.insert(action.dawSender);
    if (action.dawSenderExited >= 0) {
      gState.dawSenders.erase(action.dawSenderExited);
      senderExited = true;
    }
  }
  DawPortHandlers handlers;
  if ((senderExited || (countSenders && DawSenders().empty())) && gDaw.Get(handlers) && handlers.released)
    handlers.released(handlers.user);
  if (rescan && gChanged) gChanged(gChangedUser);
  return G_SOURCE_CONTINUE;
}

int Count() {
  gDevices.clear();
  gState.listed.clear();
  if (gSeq == nullptr) return 0;
  // A port that feeds the DAW port is heard through it, not a second time as a device.
  const std::vector<SeqAddress> senders = DawSenders();
  snd_seq_client_info_t* client;
  snd_seq_port_info_t* port;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(gSeq, client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(gSeq, port) >= 0) {
      const SeqAddress address{id, snd_seq_port_info_get_port(port)};
      const SeqPortFacts facts{snd_seq_port_info_get_capability(port), snd_seq_port_info_get_type(port)};
      if (!IsDevicePort(id, gState.self, facts)) continue;
      bool feedsDaw = false;
      for (const SeqAddress& sender : senders) feedsDaw = feedsDaw || sender == address;
      if (feedsDaw) continue;
      gDevices.push_back(address);
      gState.listed.insert(address);
    }
  }
  return static_cast<int>(gDevices.size());
}

bool DeviceName(int id, std::string& name) {
  if (gSeq == nullptr || id < 0 || static_cast<size_t>(id) >= gDevices.size()) return false;
  snd_seq_port_info_t* port;
  snd_seq_port_info_alloca(&port);
  const SeqAddress a = gDevices[static_cast<size_t>(id)];
  if (snd_seq_get_any_port_info(gSeq, a.client, a.port, port) < 0) return false;
  name = snd_seq_port_info_get_name(port);
  return true;
}

MidiOpenResult OpenDevice(int id, MidiShortCallback callback, void* instance, MidiHandle& handle) {
  if (gSeq == nullptr || id < 0 || static_cast<size_t>(id) >= gDevices.size()) return MidiOpenResult::Failed;
  const SeqAddress a = gDevices[static_cast<size_t>(id)];
  // An exclusive port another client is connected to refuses with EBUSY.
  if (const int result = snd_seq_connect_from(gSeq, gInputPort, a.client, a.port); result < 0)
    return result == -EBUSY ? MidiOpenResult::InUse : MidiOpenResult::Failed;
  handle = gNextHandle++;
  gOpen[handle] = a;
  gState.open[a] = handle;
  gCallback = callback;
  gInstance = instance;
  return MidiOpenResult::Opened;
}

void Nothing(MidiHandle) {}

void CloseDevice(MidiHandle handle) {
  const auto found = gOpen.find(handle);
  if (found == gOpen.end()) return;
  if (gSeq) snd_seq_disconnect_from(gSeq, gInputPort, found->second.client, found->second.port);
  gState.open.erase(found->second);
  gOpen.erase(found);
}

int DeviceOf(MidiHandle handle) {
  const auto found = gOpen.find(handle);
  if (gSeq == nullptr || found == gOpen.end()) return -1;
  const SeqAddress a = found->second;
  // A client that left and a new one with its number: the subscription went with the old one.
  snd_seq_port_subscribe_t* subscription;
  snd_seq_port_subscribe_alloca(&subscription);
  const snd_seq_addr_t sender{static_cast<unsigned char>(a.client), static_cast<unsigned char>(a.port)};
  const snd_seq_addr_t dest{static_cast<unsigned char>(gState.self), static_cast<unsigned char>(gInputPort)};
  snd_seq_port_subscribe_set_sender(subscription, &sender);
  snd_seq_port_subscribe_set_dest(subscription, &dest);
  if (snd_seq_get_port_subscription(gSeq, subscription) < 0) return -1;
  for (size_t id = 0; id < gDevices.size(); ++id)
    if (gDevices[id] == a) return static_cast<int>(id);
  return -1;
}

const MidiBackend kBackend = {"alsa", Count, DeviceName, OpenDevice, Nothing, Nothing, Nothing, CloseDevice, DeviceOf};

// Quiet: a missing sequencer is an ordinary case, not an error to print.
void SilentError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void PublishedHandlers::Publish(const DawPortHandlers& handlers) {
  message.store(handlers.message, std::memory_order_relaxed);
  released.store(handlers.released, std::memory_order_relaxed);
  lost.store(handlers.lost, std::memory_order_relaxed);
  user.store(handlers.user, std::memory_order_relaxed);
  published.store(true, std::memory_order_release);
}

void PublishedHandlers::Withdraw() { published.store(false, std::memory_order_release); }

bool PublishedHandlers::Get(DawPortHandlers& handlers) const {
  if (!published.load(std::memory_order_acquire)) return false;
  handlers = {message.load(std::memory_order_relaxed), released.load(std::memory_order_relaxed),
              lost.load(std::memory_order_relaxed), user.load(std::memory_order_relaxed)};
  return true;
}

bool Open() {
  if (gSeq != nullptr) return true;
  snd_lib_error_set_handler(SilentError);
  const int opened = snd_seq_open(&gSeq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
  snd_lib_error_set_handler(nullptr);
  if (opened < 0) {
    gSeq = nullptr;
    gOpenError = -opened;
    return false;
  }
  gState.self = snd_seq_client_id(gSeq);
  snd_seq_set_client_name(gSeq, "Veltrano");  // ClientName reads back what it became
  snd_seq_set_client_pool_input(gSeq, kInputPool);
  for (int type : AcceptedEventTypes()) snd_seq_set_client_event_filter(gSeq, type);
  gInputPort = snd_seq_create_simple_port(gSeq, "Veltrano input", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                          SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  const int announce = gInputPort < 0 ? gInputPort
                                      : snd_seq_connect_from(gSeq, gInputPort, SND_SEQ_CLIENT_SYSTEM,
                                                             SND_SEQ_PORT_SYSTEM_ANNOUNCE);
  if (announce < 0) {
    // Without its port or the announcements the sequencer is of no use: let JACK be tried.
    gOpenError = -announce;
    Close();
    return false;
  }
  const int count = snd_seq_poll_descriptors_count(gSeq, POLLIN);
  std::vector<pollfd> fds(static_cast<size_t>(std::max(count, 0)));
  snd_seq_poll_descriptors(gSeq, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
  for (const pollfd& fd : fds) gSources.push_back(g_unix_fd_add(fd.fd, G_IO_IN, OnInput, nullptr));
  return true;
}

int OpenError() { return gOpenError; }

void Close() {
  for (guint source : gSources) g_source_remove(source);
  gSources.clear();
  gDaw.Withdraw();
  if (gSeq != nullptr) {
    if (gState.dawPort >= 0) snd_seq_delete_simple_port(gSeq, gState.dawPort);
    if (gInputPort >= 0) snd_seq_delete_simple_port(gSeq, gInputPort);
    snd_seq_close(gSeq);
  }
  gSeq = nullptr;
  gInputPort = -1;
  gState = SeqState{};
  gDevices.clear();
  gOpen.clear();
  gDawPrepared = false;
  gDawCreated = 0;
}

const MidiBackend& Backend() { return kBackend; }

void PrepareDaw() {
  if (gSeq == nullptr || gDawPrepared) return;
  gDawPrepared = true;
  gDawCreated = snd_seq_create_simple_port(gSeq, "Veltrano MIDI In", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (gDawCreated >= 0) gState.dawPort = gDawCreated;
}

DawStatus OpenDaw(const DawPortHandlers& handlers, std::uint32_t& result) {
  result = 0;
  if (gSeq == nullptr) {
    result = kResultNoFacility;
    return DawStatus::Unavailable;
  }
  if (!gDawPrepared || gDawCreated < 0) {
    result = gDawPrepared ? ResultFromCode(-gDawCreated) : kResultFailed;
    return DawStatus::Failed;
  }
  gDaw.Publish(handlers);
  return DawStatus::Ready;
}

void CloseDaw() { gDaw.Withdraw(); }  // the port itself goes with the client, on the main thread

std::string ClientName() {
  if (gSeq == nullptr) return "";
  snd_seq_client_info_t* info;
  snd_seq_client_info_alloca(&info);
  if (snd_seq_get_client_info(gSeq, info) < 0) return "";
  return snd_seq_client_info_get_name(info);
}

void SetChangedHandler(void (*changed)(void*), void* user) {
  gChanged = changed;
  gChangedUser = user;
}

}  // namespace platform::alsa
