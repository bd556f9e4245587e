// The JACK bridge process (see jack_bridge.h). It looks for a server until one answers,
// then serves the program's requests on its main thread. The process callback is
// real-time: it allocates nothing, takes no lock and writes its notices into a
// non-blocking pipe, dropping them only when the program is far behind. The built-in
// sound's synthesizer renders into two audio ports in the same callback. The bridge ends
// without exit handlers when its server goes away or the program closes its end.
#include "platform/linux/jack_bridge.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/fluid_sound.h"
#include "platform/midi_convert.h"

namespace platform::jack {
namespace {

constexpr int kSlots = 64;
constexpr int kRetryMs = 500;

struct Slot {
  std::atomic<jack_port_t*> port{nullptr};
  std::atomic<std::uint64_t> key{0};
  std::atomic<bool> audio{false};  // a sound input: its samples go out as Audio notices
};

jack_client_t* gClient = nullptr;
Slot gSlots[kSlots];
std::atomic<jack_port_t*> gDawPort{nullptr};

// The sound: made and freed on the main thread; the process callback renders while it
// finds the synthesizer, and says when it is not (so that it can be freed).
fluid::Synth gSound;
jack_port_t* gSoundPorts[2] = {nullptr, nullptr};
std::atomic<fluid_synth_t*> gRendered{nullptr};
std::atomic<bool> gRendering{false};

// A sound font loads on a thread of its own (a large one takes seconds), so that the main
// thread goes on answering and beating. The loader owns gLoaded and gLoadWhy until it
// sets gLoadDone; the main thread takes them over from there.
std::thread gLoader;
std::atomic<bool> gLoadDone{false};
bool gLoadAbandoned = false;
fluid::Synth gLoaded;
std::string gLoadWhy;
int gSoundStatus = ENOENT;     // what SoundStatus answers once no load is running
std::string gSoundWhy;

// For the real-time thread: one write of whole notices, or nothing.
void WriteNow(const Notice* notices, std::size_t count) {
  if (count == 0) return;
  const ssize_t written = write(kBridgeNoticeFd, notices, count * sizeof(Notice));
  (void)written;  // a full pipe drops them: the program is far behind
}

// For every other thread: waits up to a second for room, so that no notice of a change
// is lost to a burst of MIDI.
void Send(NoticeKind kind, std::uint64_t key = 0, std::uint32_t message = 0) {
  const Notice notice{kind, message, key};
  for (int tries = 0; tries < 100; ++tries) {
    if (write(kBridgeNoticeFd, &notice, sizeof notice) == static_cast<ssize_t>(sizeof notice)) return;
    if (errno == EPIPE) _exit(0);  // the program is gone
    if (errno != EAGAIN && errno != EINTR) return;
    pollfd wait{kBridgeNoticeFd, POLLOUT, 0};
    poll(&wait, 1, 10);
  }
}

constexpr std::size_t kBatch = 4096 / sizeof(Notice);  // one atomic pipe write

void Capture(jack_port_t* port, std::uint64_t key, jack_nframes_t frames, Notice* batch, std::size_t& used) {
  void* buffer = jack_port_get_buffer(port, frames);
  const jack_nframes_t count = jack_midi_get_event_count(buffer);
  for (jack_nframes_t i = 0; i < count; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) != 0) continue;
    std::uint32_t message = 0;
    if (!PackRawMidi(event.buffer, event.size, message)) continue;
    batch[used++] = {NoticeKind::Midi, message, key};
    if (used == kBatch) {
      WriteNow(batch, used);
      used = 0;
    }
  }
}

// A sound input's samples, two a notice (the key in the low half of its key field).
void CaptureAudio(jack_port_t* port, std::uint64_t key, jack_nframes_t frames, Notice* batch, std::size_t& used) {
  const auto* samples = static_cast<const float*>(jack_port_get_buffer(port, frames));
  for (jack_nframes_t i = 0; i < frames; i += 2) {
    std::uint32_t first = 0, second = 0;
    std::memcpy(&first, &samples[i], sizeof first);
    if (i + 1 < frames) std::memcpy(&second, &samples[i + 1], sizeof second);
    batch[used++] = {NoticeKind::Audio, first, (key & 0xFFFFFFFFu) | static_cast<std::uint64_t>(second) << 32};
    if (used == kBatch) {
      WriteNow(batch, used);
      used = 0;
    }
  }
}

int Process(jack_nframes_t frames, void*) {
  Notice batch[kBatch];
  std::size_t used = 0;
  for (Slot& slot : gSlots) {
    jack_port_t* port = slot.port.load(std::memory_order_acquire);
    if (port == nullptr) continue;
    if (slot.audio.load(std::memory_order_relaxed)) CaptureAudio(port, slot.key.load(std::memory_order_relaxed), frames, batch, used);
    else Capture(port, slot.key.load(std::memory_order_relaxed), frames, batch, used);
  }
  if (jack_port_t* daw = gDawPort.load(std::memory_order_acquire)) Capture(daw, 0, frames, batch, used);
  WriteNow(batch, used);
  gRendering.store(true, std::memory_order_seq_cst);
  if (fluid_synth_t* synth = gRendered.load(std::memory_order_seq_cst)) {
    auto* left = static_cast<float*>(jack_port_get_buffer(gSoundPorts[0], frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(gSoundPorts[1], frames));
    fluid_synth_write_float(synth, static_cast<int>(frames), left, 0, 1, right, 0, 1);
  }
  gRendering.store(false, std::memory_order_release);
  return 0;
}

void CloseSound() {
  if (gSound.synth == nullptr) return;
  gRendered.store(nullptr, std::memory_order_seq_cst);
  // A callback that found it finishes its period first (a stuck server: it is kept).
  for (int waited = 0; gRendering.load(std::memory_order_acquire); ++waited) {
    if (waited == 1000) return;
    usleep(1000);
  }
  for (jack_port_t*& port : gSoundPorts) {
    if (port != nullptr) jack_port_unregister(gClient, port);
    port = nullptr;
  }
  fluid::FreeSynth(gSound);
}

// Puts a loaded synthesizer on our audio ports; 0, or an errno and the reason.
int StartSound(std::string& why) {
  gSound = gLoaded;
  gLoaded = {};
  const char* names[2] = {"Sound L", "Sound R"};
  for (int i = 0; i < 2; ++i) {
    gSoundPorts[i] = jack_port_register(gClient, names[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (gSoundPorts[i] == nullptr) {
      why = "the audio ports could not be made";
      CloseSound();
      return EEXIST;
    }
  }
  // Heard at once where there are speakers: the first two playback ports (one takes both).
  if (const char** playback = jack_get_ports(gClient, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput)) {
    for (int i = 0; i < 2 && playback[0] != nullptr; ++i)
      jack_connect(gClient, jack_port_name(gSoundPorts[i]), playback[playback[1] != nullptr ? i : 0]);
    jack_free(playback);
  }
  gRendered.store(gSound.synth, std::memory_order_seq_cst);
  return 0;
}

// Takes over a load that has finished: plays it, or frees it when it is no longer wanted.
void FinishLoad() {
  if (!gLoader.joinable() || !gLoadDone.load(std::memory_order_acquire)) return;
  gLoader.join();
  gLoadDone.store(false);
  if (gLoadAbandoned) {
    fluid::FreeSynth(gLoaded);
    gSoundStatus = ENOENT;
    gSoundWhy.clear();
  } else if (gLoaded.synth == nullptr) {
    gSoundStatus = EIO;
    gSoundWhy = gLoadWhy;
  } else {
    gSoundWhy.clear();
    gSoundStatus = StartSound(gSoundWhy);
  }
  gLoadAbandoned = false;
}

int OpenSound(const std::string& soundFont, std::string& why) {
  FinishLoad();
  if (gLoader.joinable()) {
    why = "another sound font is loading";
    return EBUSY;
  }
  CloseSound();
  if (gSound.synth != nullptr) {
    why = "the JACK server does not finish its periods";
    return EBUSY;
  }
  gSoundStatus = EINPROGRESS;
  gSoundWhy.clear();
  const double rate = jack_get_sample_rate(gClient);
  gLoader = std::thread([soundFont, rate] {
    if (!fluid::MakeSynth(soundFont, rate, gLoaded, gLoadWhy)) gLoaded = {};
    gLoadDone.store(true, std::memory_order_release);
  });
  return 0;
}

int SoundStatus(std::string& why) {
  FinishLoad();
  if (gLoader.joinable()) return EINPROGRESS;
  why = gSoundWhy;
  return gSoundStatus;
}

bool IsOwn(jack_client_t* client, const char* name) {
  const char* own = jack_get_client_name(client);
  const std::size_t length = std::strlen(own);
  return std::strncmp(name, own, length) == 0 && name[length] == ':';
}

void OnRegistration(jack_port_id_t id, int registered, void*) {
  jack_port_t* port = jack_port_by_id(gClient, id);
  const char* name = port ? jack_port_name(port) : nullptr;
  // Our own ports come and go with every rescan: they must not cause another one.
  if (name != nullptr && IsOwn(gClient, name)) return;
  if (registered) {
    if (port == nullptr || jack_port_is_mine(gClient, port)) return;
    if (!(jack_port_flags(port) & JackPortIsOutput) || std::strcmp(jack_port_type(port), JACK_DEFAULT_MIDI_TYPE) != 0)
      return;
  }
  // A port that went away has already lost its flags and type: it may be an input we hold.
  Send(NoticeKind::PortsChanged);
}

void OnConnect(jack_port_id_t a, jack_port_id_t b, int connect, void*) {
  jack_port_t* daw = gDawPort.load();
  if (daw == nullptr) return;
  jack_port_t* first = jack_port_by_id(gClient, a);
  jack_port_t* second = jack_port_by_id(gClient, b);
  if (first != daw && second != daw) return;
  Send(NoticeKind::PortsChanged);  // a port that feeds the DAW port is heard through it, not also as a device
  if (connect) return;
  // The graph may still list the connection that is going: count the others.
  jack_port_t* other = first == daw ? second : first;
  const std::string going = other ? jack_port_name(other) : "";
  int remaining = 0;
  if (const char** connections = jack_port_get_all_connections(gClient, daw)) {
    for (const char** c = connections; *c; ++c) remaining += going != *c;
    jack_free(connections);
  }
  if (remaining == 0) Send(NoticeKind::DawReleased);
}

void OnShutdown(void*) {
  Send(NoticeKind::ServerGone);
  _exit(0);
}

void Quiet(const char*) {}

Slot* SlotOf(std::uint64_t key) {
  for (Slot& slot : gSlots)
    if (slot.key.load() == key) return &slot;
  return nullptr;
}

// Serves one request; the reply's status and payload.
int Serve(const Request& request, const std::string& name, std::string& payload) {
  switch (request.kind) {
    case RequestKind::ListInputs: {
      const char** ports = jack_get_ports(gClient, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
      if (ports == nullptr) return 0;
      jack_port_t* daw = gDawPort.load();
      for (const char** p = ports; *p; ++p) {
        if (IsOwn(gClient, *p)) continue;
        if (daw != nullptr && jack_port_connected_to(daw, *p)) continue;
        if (payload.size() + std::strlen(*p) + 1 + sizeof(Reply) > kBridgePacketLimit) break;
        payload.append(*p).push_back('\0');
      }
      jack_free(ports);
      return 0;
    }
    case RequestKind::ListAudioInputs: {
      const char** ports = jack_get_ports(gClient, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
      if (ports == nullptr) return 0;
      for (const char** p = ports; *p; ++p) {
        if (IsOwn(gClient, *p)) continue;
        if (payload.size() + std::strlen(*p) + 1 + sizeof(Reply) > kBridgePacketLimit) break;
        payload.append(*p).push_back('\0');
      }
      jack_free(ports);
      return 0;
    }
    case RequestKind::OpenInput:
    case RequestKind::OpenAudioInput: {
      const bool audio = request.kind == RequestKind::OpenAudioInput;
      if (request.key == 0 || (audio && request.key > 0xFFFFFFFFu) || SlotOf(request.key) != nullptr) return EINVAL;
      Slot* free = SlotOf(0);
      if (free == nullptr) return ENOSPC;
      const std::string own = (audio ? "audio-in-" : "in-") + std::to_string(request.key);
      jack_port_t* port = jack_port_register(gClient, own.c_str(), audio ? JACK_DEFAULT_AUDIO_TYPE : JACK_DEFAULT_MIDI_TYPE,
                                             JackPortIsInput, 0);
      if (port == nullptr) return EIO;
      if (jack_connect(gClient, name.c_str(), jack_port_name(port)) != 0) {
        jack_port_unregister(gClient, port);
        return ENOENT;
      }
      free->audio.store(audio, std::memory_order_relaxed);
      free->key.store(request.key, std::memory_order_relaxed);
      free->port.store(port, std::memory_order_release);
      if (audio) payload = std::to_string(jack_get_sample_rate(gClient));
      return 0;
    }
    case RequestKind::CloseInput: {
      if (request.key == 0) return EINVAL;
      Slot* slot = SlotOf(request.key);
      if (slot == nullptr) return ENOENT;
      if (jack_port_t* port = slot->port.exchange(nullptr)) jack_port_unregister(gClient, port);
      slot->key.store(0);
      return 0;
    }
    case RequestKind::StillConnected: {
      Slot* slot = request.key == 0 ? nullptr : SlotOf(request.key);
      jack_port_t* port = slot ? slot->port.load() : nullptr;
      return port != nullptr && jack_port_connected_to(port, name.c_str()) ? 1 : 0;
    }
    case RequestKind::OpenDaw: {
      if (gDawPort.load() != nullptr) return EEXIST;
      jack_port_t* port = jack_port_register(gClient, "Veltrano MIDI In", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
      if (port == nullptr) return EEXIST;
      gDawPort.store(port, std::memory_order_release);
      return 0;
    }
    case RequestKind::CloseDaw:
      if (jack_port_t* port = gDawPort.exchange(nullptr)) jack_port_unregister(gClient, port);
      return 0;
    case RequestKind::ClientName:
      payload = jack_get_client_name(gClient);
      return 0;
    case RequestKind::OpenSound: return OpenSound(name, payload);
    case RequestKind::PlaySound:
      if (gSound.synth == nullptr) return ENOENT;
      fluid::PlayMessage(gSound.synth, static_cast<std::uint32_t>(request.key));
      return 0;
    case RequestKind::CloseSound:
      if (gLoader.joinable()) gLoadAbandoned = true;
      CloseSound();
      gSoundStatus = ENOENT;
      gSoundWhy.clear();
      return 0;
    case RequestKind::SoundStatus: return SoundStatus(payload);
  }
  return EINVAL;
}

// Waits up to `ms` for a request; false when the program has gone.
bool ProgramStillThere(int ms) {
  pollfd wait{kBridgeRequestFd, POLLIN, 0};
  const int ready = poll(&wait, 1, ms);
  if (ready <= 0) return true;
  if (wait.revents & (POLLHUP | POLLERR)) return false;
  // A request before a server was found: there is nothing to answer it with.
  char discard[64];
  if (recv(kBridgeRequestFd, discard, sizeof discard, MSG_TRUNC) <= 0) return false;
  const Reply reply{ENOTCONN, 0};
  return send(kBridgeRequestFd, &reply, sizeof reply, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof reply);
}

bool Descriptor(int fd) { return fcntl(fd, F_GETFD) != -1; }

}  // namespace

int RunBridge() {
  if (!Descriptor(kBridgeRequestFd) || !Descriptor(kBridgeNoticeFd)) {
    std::fputs("veltrano: --jack-bridge is started by the program itself\n", stderr);
    return 2;
  }
  // End with the program, whichever way it ends.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  signal(SIGPIPE, SIG_IGN);
  fcntl(kBridgeNoticeFd, F_SETFL, fcntl(kBridgeNoticeFd, F_GETFL) | O_NONBLOCK);
  // No server is an ordinary case: keep the library from printing about it.
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);

  while (true) {
    Send(NoticeKind::Attempt);
    jack_status_t status;
    gClient = jack_client_open("Veltrano", JackNoStartServer, &status);
    if (gClient != nullptr) break;
    Send(NoticeKind::NoServer);
    if (!ProgramStillThere(kRetryMs)) _exit(0);
  }
  jack_set_process_callback(gClient, Process, nullptr);
  jack_set_port_registration_callback(gClient, OnRegistration, nullptr);
  jack_set_port_connect_callback(gClient, OnConnect, nullptr);
  jack_on_shutdown(gClient, OnShutdown, nullptr);
  if (jack_activate(gClient) != 0) _exit(1);  // the program starts another bridge
  Send(NoticeKind::Connected);

  std::vector<char> packet(kBridgePacketLimit);
  using Clock = std::chrono::steady_clock;
  auto beat = Clock::now();
  while (true) {
    // The heartbeat comes from this loop, so that it stops when the bridge stops
    // answering, whatever stopped it.
    if (Clock::now() - beat >= std::chrono::milliseconds(kHeartbeatMs)) {
      Send(NoticeKind::Heartbeat);
      beat = Clock::now();
    }
    FinishLoad();
    pollfd wait{kBridgeRequestFd, POLLIN, 0};
    const int ready = poll(&wait, 1, kHeartbeatMs / 2);
    if (ready < 0 && errno != EINTR) _exit(0);
    if (ready <= 0) continue;
    const ssize_t size = recv(kBridgeRequestFd, packet.data(), packet.size(), 0);
    if (size < 0 && errno == EINTR) continue;
    if (size <= 0) _exit(0);  // the program closed its end
    std::string payload;
    int result = EINVAL;
    if (static_cast<std::size_t>(size) >= sizeof(Request)) {
      Request request;
      std::memcpy(&request, packet.data(), sizeof request);
      const std::string name(packet.data() + sizeof request, static_cast<std::size_t>(size) - sizeof request);
      result = Serve(request, name, payload);
    }
    const Reply reply{result, 0};
    std::string out(reinterpret_cast<const char*>(&reply), sizeof reply);
    out += payload;
    if (send(kBridgeRequestFd, out.data(), out.size(), MSG_NOSIGNAL) < 0) _exit(0);
  }
}

}  // namespace platform::jack
