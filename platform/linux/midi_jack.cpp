// JACK MIDI. The process callback is real-time: it allocates nothing and takes no lock;
// it copies each accepted message into a lock-free ring and wakes a drain thread, which
// hands the messages on in order (the handlers only post app messages).
#include "platform/linux/midi_jack.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/midi_convert.h"

namespace platform::jack {
namespace {

constexpr int kSlots = 64;
constexpr MidiHandle kDawKey = 0;

struct Slot {
  std::atomic<jack_port_t*> port{nullptr};
  std::atomic<MidiHandle> handle{0};
  std::string source;  // full name of the port it listens to; main thread only
};

struct Record {
  MidiHandle key;  // device handle, or 0 for the DAW port
  std::uint32_t message;
};

// Set on the main thread; the DAW port worker reads it too.
std::atomic<jack_client_t*> gClient{nullptr};
std::atomic<bool> gGone{false};
std::atomic<bool> gConnecting{false};
std::atomic<bool> gServerDied{false};
Slot gSlots[kSlots];
std::atomic<jack_port_t*> gDawPort{nullptr};
DawPortHandlers gDaw{};
std::atomic<MidiShortCallback> gCallback{nullptr};
std::atomic<void*> gInstance{nullptr};
jack_ringbuffer_t* gRing = nullptr;
sem_t gWake;
std::thread gDrain;
std::vector<std::string> gDeviceNames;  // full port names by device number, from the last count
MidiHandle gNextHandle = 1000;
// Read on JACK's threads. Cleared by removing the function only: a thread that has just
// read it still finds its user pointer.
std::atomic<void (*)(void*)> gChanged{nullptr};
std::atomic<void*> gChangedUser{nullptr};

void Capture(jack_port_t* port, MidiHandle key, jack_nframes_t frames, bool& any) {
  void* buffer = jack_port_get_buffer(port, frames);
  const jack_nframes_t count = jack_midi_get_event_count(buffer);
  for (jack_nframes_t i = 0; i < count; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) != 0) continue;
    Record record{key, 0};
    if (!PackRawMidi(event.buffer, event.size, record.message)) continue;
    if (jack_ringbuffer_write_space(gRing) < sizeof record) continue;  // full: the drain is far behind
    jack_ringbuffer_write(gRing, reinterpret_cast<const char*>(&record), sizeof record);
    any = true;
  }
}

int Process(jack_nframes_t frames, void*) {
  bool any = false;
  for (Slot& slot : gSlots) {
    jack_port_t* port = slot.port.load(std::memory_order_acquire);
    if (port != nullptr) Capture(port, slot.handle.load(std::memory_order_relaxed), frames, any);
  }
  if (jack_port_t* daw = gDawPort.load(std::memory_order_acquire)) Capture(daw, kDawKey, frames, any);
  if (any) sem_post(&gWake);  // async-signal-safe, never blocks
  return 0;
}

void Drain() {
  while (true) {
    sem_wait(&gWake);
    Record record;
    while (jack_ringbuffer_read_space(gRing) >= sizeof record) {
      jack_ringbuffer_read(gRing, reinterpret_cast<char*>(&record), sizeof record);
      if (record.key == 0) {
        if (gDaw.message) gDaw.message(record.message, gDaw.user);
      } else if (MidiShortCallback callback = gCallback.load()) {
        callback(record.key, record.message, gInstance.load());
      }
    }
  }
}

void Changed() {
  if (void (*changed)(void*) = gChanged.load(std::memory_order_acquire)) changed(gChangedUser.load());
}

// The callbacks get their client as the argument: after the server comes back, the
// main thread replaces gClient while an old client's threads may still be running.
void OnRegistration(jack_port_id_t id, int registered, void* arg) {
  jack_client_t* client = static_cast<jack_client_t*>(arg);
  jack_port_t* port = jack_port_by_id(client, id);
  const char* name = port ? jack_port_name(port) : nullptr;
  // Our own ports come and go with every rescan: they must not cause another one.
  const std::string own = std::string(jack_get_client_name(client)) + ":";
  if (name != nullptr && std::strncmp(name, own.c_str(), own.size()) == 0) return;
  if (registered) {
    if (port == nullptr || jack_port_is_mine(client, port)) return;
    if (!(jack_port_flags(port) & JackPortIsOutput) || std::strcmp(jack_port_type(port), JACK_DEFAULT_MIDI_TYPE) != 0)
      return;
  }
  // A port that went away has already lost its flags and type: it may be an input we hold.
  Changed();
}

void OnConnect(jack_port_id_t a, jack_port_id_t b, int connect, void* arg) {
  jack_client_t* client = static_cast<jack_client_t*>(arg);
  jack_port_t* daw = gDawPort.load();
  if (daw == nullptr) return;
  jack_port_t* first = jack_port_by_id(client, a);
  jack_port_t* second = jack_port_by_id(client, b);
  if (first != daw && second != daw) return;
  Changed();  // a port that feeds the DAW port is heard through it, not also as a device
  if (connect) return;
  // The graph may still list the connection that is going: count the others.
  jack_port_t* other = first == daw ? second : first;
  const std::string going = other ? jack_port_name(other) : "";
  int remaining = 0;
  if (const char** connections = jack_port_get_all_connections(client, daw)) {
    for (const char** c = connections; *c; ++c) remaining += going != *c;
    jack_free(connections);
  }
  if (remaining == 0 && gDaw.released) gDaw.released(gDaw.user);
}

void OnShutdown(void*) {
  // The server went away: every port is gone. Only flags are touched here.
  gGone.store(true);
  gServerDied.store(true);
  for (Slot& slot : gSlots) slot.port.store(nullptr);
  const bool hadPort = gDawPort.exchange(nullptr) != nullptr;
  if (gDaw.released) gDaw.released(gDaw.user);
  if (hadPort && gDaw.lost) gDaw.lost(gDaw.user);
  Changed();
}

bool Live() { return gClient != nullptr && !gGone.load(); }

void Quiet(const char*) {}

// Opens our client on a server that already runs and activates it. The ring, the wake
// semaphore and the drain thread outlive clients: they are made once.
bool Connect() {
  jack_status_t status;
  jack_client_t* client = jack_client_open("Veltrano", JackNoStartServer, &status);
  if (client == nullptr) return false;
  if (gRing == nullptr) {
    gRing = jack_ringbuffer_create(1 << 20);
    sem_init(&gWake, 0, 0);
    gDrain = std::thread(Drain);
    gDrain.detach();
  }
  jack_set_process_callback(client, Process, nullptr);
  jack_set_port_registration_callback(client, OnRegistration, client);
  jack_set_port_connect_callback(client, OnConnect, client);
  jack_on_shutdown(client, OnShutdown, nullptr);
  gGone.store(false);
  gClient = client;
  if (jack_activate(client) != 0) {
    gGone.store(true);
    return false;
  }
  return true;
}

// After the server went away, the next device count tries the server again, so a rescan
// finds the devices of a restarted server. The dead client is dropped, never closed: its
// close can block for good on a lock that a thread of the library took before the server
// vanished. Opening the new client happens on a thread of its own for the same reason;
// when it succeeds, the devices are counted again.
void Reconnect() {
  if (!gGone.load() || gConnecting.exchange(true)) return;
  gClient.store(nullptr);
  try {
    std::thread([] {
      const bool connected = Connect();
      gConnecting.store(false);
      if (connected) Changed();
    }).detach();
  } catch (...) {
    gConnecting.store(false);  // no thread now: the next count tries again
  }
}

std::string ShortName(const std::string& full) {
  const size_t colon = full.find(':');
  return colon == std::string::npos ? full : full.substr(colon + 1);
}

int Count() {
  gDeviceNames.clear();
  Reconnect();
  if (!Live() || gConnecting.load()) return 0;
  const char** ports = jack_get_ports(gClient, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
  if (ports == nullptr) return 0;
  const std::string own = std::string(jack_get_client_name(gClient)) + ":";
  jack_port_t* daw = gDawPort.load();
  for (const char** p = ports; *p; ++p) {
    if (std::strncmp(*p, own.c_str(), own.size()) == 0) continue;
    if (daw != nullptr && jack_port_connected_to(daw, *p)) continue;
    gDeviceNames.emplace_back(*p);
  }
  jack_free(ports);
  return static_cast<int>(gDeviceNames.size());
}

bool DeviceName(int id, std::string& name) {
  if (id < 0 || static_cast<size_t>(id) >= gDeviceNames.size()) return false;
  name = ShortName(gDeviceNames[static_cast<size_t>(id)]);
  return true;
}

bool OpenDevice(int id, MidiShortCallback callback, void* instance, MidiHandle& handle) {
  if (!Live() || id < 0 || static_cast<size_t>(id) >= gDeviceNames.size()) return false;
  Slot* free = nullptr;
  for (Slot& slot : gSlots)
    if (slot.port.load() == nullptr && slot.handle.load() == 0) {
      free = &slot;
      break;
    }
  if (free == nullptr) return false;
  const MidiHandle key = gNextHandle++;
  const std::string name = "in-" + std::to_string(key);
  jack_port_t* port = jack_port_register(gClient, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  if (port == nullptr) return false;
  if (jack_connect(gClient, gDeviceNames[static_cast<size_t>(id)].c_str(), jack_port_name(port)) != 0) {
    jack_port_unregister(gClient, port);
    return false;
  }
  gCallback.store(callback);
  gInstance.store(instance);
  free->handle.store(key);
  free->source = gDeviceNames[static_cast<size_t>(id)];
  free->port.store(port, std::memory_order_release);
  handle = key;
  return true;
}

void Nothing(MidiHandle) {}

void CloseDevice(MidiHandle handle) {
  for (Slot& slot : gSlots) {
    if (slot.handle.load() != handle) continue;
    jack_port_t* port = slot.port.exchange(nullptr);
    if (port != nullptr && Live()) jack_port_unregister(gClient, port);
    slot.source.clear();
    slot.handle.store(0);
  }
}

int DeviceOf(MidiHandle handle) {
  for (const Slot& slot : gSlots) {
    if (slot.handle.load() != handle) continue;
    jack_port_t* port = slot.port.load();
    // A port of the same name that came back is another input: our connection went with the old one.
    if (port == nullptr || !Live() || !jack_port_connected_to(port, slot.source.c_str())) return -1;
    for (size_t id = 0; id < gDeviceNames.size(); ++id)
      if (gDeviceNames[id] == slot.source) return static_cast<int>(id);
    return -1;
  }
  return -1;
}

const MidiBackend kBackend = {"jack", Count, DeviceName, OpenDevice, Nothing, Nothing, Nothing, CloseDevice, DeviceOf};

}  // namespace

bool Open() {
  if (gClient != nullptr) return Live();
  // No server is an ordinary case: keep the library from printing about it.
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);
  return Connect();
}

const MidiBackend& Backend() { return kBackend; }

int OpenDaw(const DawPortHandlers& handlers, std::uint32_t& result) {
  result = 0;
  if (!Live()) {
    result = kResultNoFacility;
    return kDawUnavailable;
  }
  gDaw = handlers;
  jack_port_t* port = jack_port_register(gClient, "Veltrano MIDI In", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  if (port == nullptr) {
    result = ResultFromCode(EEXIST);
    return kDawFailed;
  }
  gDawPort.store(port, std::memory_order_release);
  return kDawReady;
}

void CloseDaw() {
  jack_port_t* port = gDawPort.exchange(nullptr);
  if (port != nullptr && Live()) jack_port_unregister(gClient, port);

}

bool ServerDied() { return gServerDied.load(); }

std::string ClientName() { return gClient ? jack_get_client_name(gClient) : ""; }

void SetChangedHandler(void (*changed)(void*), void* user) {
  if (changed != nullptr) gChangedUser.store(user);
  gChanged.store(changed, std::memory_order_release);
}

}  // namespace platform::jack
