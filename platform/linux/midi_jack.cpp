// JACK MIDI through the bridge process (jack_bridge.h): this file holds no libjack state.
// A supervisor thread reads the bridge's notices and hands them on in order (the
// handlers only post app messages). When the server goes away the bridge ends; the
// supervisor then starts a new one, which looks for a server until one answers, so the
// inputs of a restarted server are found without the program's help. Requests (counting,
// opening, the DAW port) go to the bridge of the moment under one lock and are bounded in
// time: a bridge that does not answer is ended and replaced.
#include "platform/linux/midi_jack.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/jack_bridge.h"
#include "platform/process.h"

extern char** environ;

namespace platform::jack {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kInputs = 64;
constexpr int kFirstAnswerMs = 5000;     // Open(): how long a bridge may take to find a running server
constexpr int kAskedForAnswerMs = 10000; // the same when JACK was asked for: a loaded server may be slow
constexpr int kAskedForTries = 3;        // and tries, half a second apart, before there is taken to be none
constexpr int kReplyMs = 3000;           // a request the bridge has not answered by then ends it
constexpr int kSoundFontMs = 60000;      // the same for loading a sound font (a large one, read cold)
constexpr int kSilentMs = 10000;         // a bridge looking for a server says so twice a second
constexpr int kRestartMs = 200;          // pause before the next bridge
constexpr int kPipeBytes = 1 << 20;

struct Bridge {
  pid_t pid = -1;
  int requests = -1;  // our end of the request socket
  int notices = -1;   // the read end of the notice pipe
};

struct Input {
  MidiHandle key = 0;
  std::string source;       // full name of the port it listens to
  std::uint64_t bridge = 0; // the bridge it was opened on
};

// The bridge of the moment. gLock guards gBridge.requests and gDaw; the supervisor owns
// the rest of gBridge.
std::mutex gLock;
Bridge gBridge;
std::atomic<std::uint64_t> gSerial{0};  // counts bridges; inputs remember theirs
std::atomic<bool> gConnected{false};
std::atomic<bool> gDawOpen{false};
DawPortHandlers gDaw{};
std::string gProgram;
std::thread* gSupervisor = nullptr;
int gStop[2] = {-1, -1};  // written once to end the supervisor

std::atomic<MidiShortCallback> gCallback{nullptr};
std::atomic<void*> gInstance{nullptr};
// Read on the supervisor. Cleared by removing the function only: a thread that has just
// read it still finds its user pointer.
std::atomic<void (*)(void*)> gChanged{nullptr};
std::atomic<void*> gChangedUser{nullptr};
std::atomic<void (*)(MidiServerEvent, void*)> gServerEvent{nullptr};
std::atomic<void*> gServerEventUser{nullptr};

// Main thread only.
Input gInputs[kInputs];
std::vector<std::string> gDeviceNames;  // full port names by device number, from the last count
MidiHandle gNextHandle = 1000;

void Changed() {
  if (void (*changed)(void*) = gChanged.load(std::memory_order_acquire)) changed(gChangedUser.load());
}

void ServerEvent(MidiServerEvent event) {
  if (void (*handler)(MidiServerEvent, void*) = gServerEvent.load(std::memory_order_acquire))
    handler(event, gServerEventUser.load());
}

// A descriptor moved above the ones the bridge gets, still closed on exec.
int Above(int fd) {
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return moved;
}

bool Spawn(Bridge& bridge) {
  int sockets[2], pipe[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) != 0) return false;
  if (pipe2(pipe, O_CLOEXEC) != 0) {
    close(sockets[0]);
    close(sockets[1]);
    return false;
  }
  fcntl(pipe[0], F_SETPIPE_SZ, kPipeBytes);  // room for a burst while the program is busy
  const int theirRequests = Above(sockets[1]);
  const int theirNotices = Above(pipe[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, theirRequests, kBridgeRequestFd);
  posix_spawn_file_actions_adddup2(&actions, theirNotices, kBridgeNoticeFd);
  std::string program = gProgram, argument = kJackBridgeArgument;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(theirRequests);
  close(theirNotices);
  if (failed != 0 || theirRequests < 0 || theirNotices < 0) {
    if (failed == 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    close(sockets[0]);
    close(pipe[0]);
    return false;
  }
  bridge = {pid, sockets[0], pipe[0]};
  return true;
}

// Ends a bridge for good: killed, reaped, its descriptors closed.
void End(Bridge& bridge) {
  if (bridge.pid > 0) {
    kill(bridge.pid, SIGKILL);
    while (waitpid(bridge.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (bridge.requests >= 0) close(bridge.requests);
  if (bridge.notices >= 0) close(bridge.notices);
  bridge = {};
}

// One request to the bridge of the moment: its status (>= 0), or -1 when there is no
// bridge with a server or it did not answer in time (it is then ended).
int Ask(RequestKind kind, std::uint64_t key, const std::string& name, std::string* payload = nullptr,
        int replyMs = kReplyMs) {
  std::lock_guard<std::mutex> hold(gLock);
  if (!gConnected.load() || gBridge.requests < 0) return -1;
  std::string packet(sizeof(Request), '\0');
  const Request request{kind, 0, key};
  std::memcpy(packet.data(), &request, sizeof request);
  packet += name;
  if (send(gBridge.requests, packet.data(), packet.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(packet.size())) {
    kill(gBridge.pid, SIGKILL);
    return -1;
  }
  pollfd wait{gBridge.requests, POLLIN, 0};
  int ready;
  while ((ready = poll(&wait, 1, replyMs)) < 0 && errno == EINTR) {
  }
  static std::vector<char> reply(kBridgePacketLimit);  // one for every request, under gLock
  const ssize_t size = ready == 1 ? recv(gBridge.requests, reply.data(), reply.size(), 0) : -1;
  if (size < static_cast<ssize_t>(sizeof(Reply))) {
    kill(gBridge.pid, SIGKILL);  // stuck or gone: the supervisor replaces it
    return -1;
  }
  Reply answer;
  std::memcpy(&answer, reply.data(), sizeof answer);
  if (payload) payload->assign(reply.data() + sizeof answer, static_cast<std::size_t>(size) - sizeof answer);
  return answer.status;
}

// Reads one notice within `ms`; false on time-out or when the bridge ended.
bool ReadNotice(int fd, Notice& notice, int ms) {
  pollfd wait{fd, POLLIN, 0};
  if (poll(&wait, 1, ms) != 1) return false;
  return read(fd, &notice, sizeof notice) == static_cast<ssize_t>(sizeof notice);
}

// [Sound inputs] Other clients' audio outputs, each opened on an audio input port of ours;
// the bridge sends their samples as notices, gathered here into blocks for the capture
// callback, which runs on the supervisor's thread. gSoundInputsLock is held while a
// batch's samples are handed on, so that a closed input is called no more.
constexpr int kSoundInputs = 8;
constexpr std::size_t kSoundBlock = 256;
struct SoundInput {
  std::uint64_t key = 0;
  std::string source;
  std::uint64_t bridge = 0;
  AudioCaptureCallback callback = nullptr;
  void* user = nullptr;
  float block[kSoundBlock];
  std::size_t filled = 0;
};
std::mutex gSoundInputsLock;
SoundInput gSoundInputs[kSoundInputs];
// Their keys are told from the MIDI inputs' (from 1000) by the top bit of 32 (the notices
// carry 32 bits of a key beside a sample).
std::atomic<std::uint64_t> gNextSoundKey{0x80000000u};

void SoundInputSamples(const Notice& n) {
  const std::uint64_t key = n.key & 0xFFFFFFFFu;
  for (SoundInput& input : gSoundInputs) {
    if (input.key != key || input.callback == nullptr) continue;
    float first = 0, second = 0;
    const std::uint32_t high = static_cast<std::uint32_t>(n.key >> 32);
    std::memcpy(&first, &n.message, sizeof first);
    std::memcpy(&second, &high, sizeof second);
    input.block[input.filled++] = first;
    input.block[input.filled++] = second;
    if (input.filled == kSoundBlock) {
      input.callback(input.block, input.filled, input.user);
      input.filled = 0;
    }
    return;
  }
}

DawPortHandlers DawHandlers() {
  std::lock_guard<std::mutex> hold(gLock);
  return gDaw;
}

// Hands on what one bridge writes until it ends or the program stops following it
// (`stopping`); whether it had a server.
bool Follow(const Bridge& bridge, bool connected, bool& stopping) {
  std::vector<Notice> notices(4096);
  std::size_t pending = 0;  // bytes of a notice read in part
  auto heard = Clock::now();
  while (true) {
    pollfd waits[2] = {{bridge.notices, POLLIN, 0}, {gStop[0], POLLIN, 0}};
    if (poll(waits, 2, 500) < 0 && errno != EINTR) return connected;
    if (waits[1].revents) {
      stopping = true;
      return connected;
    }
    if (!waits[0].revents) {
      // Stuck while looking for a server, or silent while connected (stopped, or hung):
      // ended, and the supervisor starts another.
      if (Clock::now() - heard > std::chrono::milliseconds(connected ? kHeartbeatLostMs : kSilentMs)) {
        kill(bridge.pid, SIGKILL);
        return connected;
      }
      continue;
    }
    char* bytes = reinterpret_cast<char*>(notices.data());
    const ssize_t size = read(bridge.notices, bytes + pending, notices.size() * sizeof(Notice) - pending);
    if (size < 0 && errno == EINTR) continue;
    if (size <= 0) return connected;  // the bridge ended
    const std::size_t total = pending + static_cast<std::size_t>(size);
    const std::size_t count = total / sizeof(Notice);
    heard = Clock::now();
    const DawPortHandlers daw = DawHandlers();
    std::unique_lock<std::mutex> sound(gSoundInputsLock, std::defer_lock);  // taken at the batch's first samples
    for (std::size_t i = 0; i < count; ++i) {
      const Notice& n = notices[i];
      switch (n.kind) {
        case NoticeKind::Audio:
          if (!sound.owns_lock()) sound.lock();
          SoundInputSamples(n);
          break;
        case NoticeKind::Midi:
          if (n.key == 0) {
            if (daw.message) daw.message(n.message, daw.user);
          } else if (MidiShortCallback callback = gCallback.load()) {
            callback(n.key, n.message, gInstance.load());
          }
          break;
        case NoticeKind::Connected:
          if (!connected) {
            connected = true;
            gConnected.store(true);
            ServerEvent(MidiServerEvent::FoundAgain);
            Changed();
          }
          break;
        case NoticeKind::PortsChanged: Changed(); break;
        case NoticeKind::DawReleased:
          if (daw.released) daw.released(daw.user);
          break;
        case NoticeKind::ServerGone: kill(bridge.pid, SIGKILL); break;
        case NoticeKind::Attempt:
        case NoticeKind::NoServer:
        case NoticeKind::Heartbeat: break;
      }
    }
    pending = total - count * sizeof(Notice);
    std::memmove(bytes, bytes + count * sizeof(Notice), pending);
  }
}

// The supervisor: follows the bridge of the moment, and after it ends reports what went
// with it and starts the next.
void Supervise() {
  bool connected = true;
  while (true) {
    Bridge bridge;
    {
      std::lock_guard<std::mutex> hold(gLock);
      bridge = gBridge;
    }
    bool stopping = false;
    connected = Follow(bridge, connected, stopping);
    if (stopping) return;  // Close() ends the bridge
    {
      std::lock_guard<std::mutex> hold(gLock);
      gConnected.store(false);
      gBridge = {};
    }
    End(bridge);
    if (connected) {
      // The server went away: every port of ours went with it.
      const DawPortHandlers daw = DawHandlers();
      if (gDawOpen.exchange(false)) {
        if (daw.released) daw.released(daw.user);
        if (daw.lost) daw.lost(daw.user);
      }
      ServerEvent(MidiServerEvent::Stopped);
      Changed();
    }
    connected = false;
    pollfd stop{gStop[0], POLLIN, 0};
    while (true) {
      if (poll(&stop, 1, kRestartMs) != 0) return;
      Bridge next;
      if (Spawn(next)) {
        std::lock_guard<std::mutex> hold(gLock);
        gBridge = next;
        gSerial.fetch_add(1);
        break;
      }
    }
  }
}

std::string ShortName(const std::string& full) {
  const size_t colon = full.find(':');
  return colon == std::string::npos ? full : full.substr(colon + 1);
}

int Count() {
  gDeviceNames.clear();
  std::string names;
  if (Ask(RequestKind::ListInputs, 0, "", &names) != 0) return 0;
  for (size_t at = 0; at < names.size();) {
    const size_t end = names.find('\0', at);
    if (end == std::string::npos) break;
    gDeviceNames.push_back(names.substr(at, end - at));
    at = end + 1;
  }
  return static_cast<int>(gDeviceNames.size());
}

bool DeviceName(int id, std::string& name) {
  if (id < 0 || static_cast<size_t>(id) >= gDeviceNames.size()) return false;
  name = ShortName(gDeviceNames[static_cast<size_t>(id)]);
  return true;
}

Input* InputOf(MidiHandle key) {
  for (Input& input : gInputs)
    if (input.key == key) return &input;
  return nullptr;
}

MidiOpenResult OpenDevice(int id, MidiShortCallback callback, void* instance, MidiHandle& handle) {
  if (id < 0 || static_cast<size_t>(id) >= gDeviceNames.size()) return MidiOpenResult::Failed;
  Input* free = InputOf(0);
  if (free == nullptr) return MidiOpenResult::Failed;
  gCallback.store(callback);
  gInstance.store(instance);
  const MidiHandle key = gNextHandle++;
  const std::uint64_t serial = gSerial.load();
  const std::string& source = gDeviceNames[static_cast<size_t>(id)];
  if (Ask(RequestKind::OpenInput, key, source) != 0) return MidiOpenResult::Failed;
  *free = {key, source, serial};
  handle = key;
  return MidiOpenResult::Opened;
}

void Nothing(MidiHandle) {}

void CloseDevice(MidiHandle handle) {
  Input* input = handle == 0 ? nullptr : InputOf(handle);
  if (input == nullptr) return;
  if (input->bridge == gSerial.load()) Ask(RequestKind::CloseInput, input->key, "");
  *input = {};
}

int DeviceOf(MidiHandle handle) {
  const Input* input = handle == 0 ? nullptr : InputOf(handle);
  // A port of the same name on a later server is another input.
  if (input == nullptr || input->bridge != gSerial.load()) return -1;
  // A port of the same name that came back is another input too: our connection went with the old one.
  if (Ask(RequestKind::StillConnected, input->key, input->source) != 1) return -1;
  for (size_t id = 0; id < gDeviceNames.size(); ++id)
    if (gDeviceNames[id] == input->source) return static_cast<int>(id);
  return -1;
}

const MidiBackend kBackend = {"jack", Count, DeviceName, OpenDevice, Nothing, Nothing, Nothing, CloseDevice, DeviceOf};

bool ListSound(std::vector<std::string>& names) {
  names.clear();
  std::string list;
  if (!gConnected.load() || Ask(RequestKind::ListAudioInputs, 0, "", &list) != 0) return false;
  for (size_t at = 0; at < list.size();) {
    const size_t end = list.find('\0', at);
    if (end == std::string::npos) break;
    names.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return true;
}

bool OpenSoundInput(const std::string& name, AudioCaptureCallback callback, void* user, double& sampleRate,
                    AudioCaptureHandle& handle) {
  const std::uint64_t key = gNextSoundKey++;
  SoundInput* free = nullptr;
  {
    std::lock_guard<std::mutex> hold(gSoundInputsLock);
    for (SoundInput& input : gSoundInputs)
      if (input.key == 0 && free == nullptr) free = &input;
    if (free == nullptr) return false;
    free->key = key;  // held, not yet called: no callback until the port is open
    free->callback = nullptr;
  }
  std::string rate;
  if (Ask(RequestKind::OpenAudioInput, key, name, &rate) != 0 || std::atof(rate.c_str()) < 8000) {
    std::lock_guard<std::mutex> hold(gSoundInputsLock);
    *free = {};
    return false;
  }
  sampleRate = std::atof(rate.c_str());
  std::lock_guard<std::mutex> hold(gSoundInputsLock);
  free->source = name;
  free->bridge = gSerial.load();
  free->user = user;
  free->filled = 0;
  free->callback = callback;
  handle = static_cast<AudioCaptureHandle>(key);
  return true;
}

void CloseSoundInput(AudioCaptureHandle handle) {
  std::uint64_t bridge = 0;
  {
    std::lock_guard<std::mutex> hold(gSoundInputsLock);
    for (SoundInput& input : gSoundInputs)
      if (input.key == handle) {
        bridge = input.bridge;
        input = {};
      }
  }
  if (bridge != 0 && bridge == gSerial.load()) Ask(RequestKind::CloseInput, handle, "");
}

bool SoundInputAlive(AudioCaptureHandle handle) {
  std::string source;
  std::uint64_t bridge = 0;
  {
    std::lock_guard<std::mutex> hold(gSoundInputsLock);
    for (const SoundInput& input : gSoundInputs)
      if (input.key == handle) source = input.source, bridge = input.bridge;
  }
  // Its server gone, or the port it listened to: another port of that name is another input.
  return bridge != 0 && bridge == gSerial.load() && Ask(RequestKind::StillConnected, handle, source) == 1;
}

const AudioCaptureBackend kSoundInputTable = {"jack", ListSound, OpenSoundInput, CloseSoundInput, SoundInputAlive};

}  // namespace

void SetBridgeProgram(const std::string& path) { gProgram = path; }

bool Open(bool askedFor) {
  if (gSupervisor != nullptr) return gConnected.load();
  if (gProgram.empty()) gProgram = ModulePath();
  if (gProgram.empty()) return false;
  Bridge bridge;
  if (!Spawn(bridge)) return false;
  // The first answer says whether a server runs: the program never waits for one to start.
  // Asked for by name, a server that refuses the first try (busy starting) gets two more.
  Notice notice{};
  const auto deadline = Clock::now() + std::chrono::milliseconds(askedFor ? kAskedForAnswerMs : kFirstAnswerMs);
  int refusals = 0;
  bool connected = false;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || !ReadNotice(bridge.notices, notice, static_cast<int>(left))) break;
    if (notice.kind == NoticeKind::Connected) connected = true;
    if (notice.kind == NoticeKind::NoServer && ++refusals < (askedFor ? kAskedForTries : 1)) continue;
    if (notice.kind != NoticeKind::Attempt) break;
  }
  if (!connected || pipe2(gStop, O_CLOEXEC) != 0) {
    End(bridge);
    return false;
  }
  gBridge = bridge;
  gSerial.store(1);
  gConnected.store(true);
  try {
    gSupervisor = new std::thread(Supervise);
  } catch (...) {
    gConnected.store(false);
    End(gBridge);
    return false;
  }
  return true;
}

void Close() {
  if (gSupervisor == nullptr) return;
  const char stop = 1;
  if (write(gStop[1], &stop, 1) != 1) {
  }
  gSupervisor->join();
  delete gSupervisor;
  gSupervisor = nullptr;
  gConnected.store(false);
  End(gBridge);
  close(gStop[0]);
  close(gStop[1]);
  gStop[0] = gStop[1] = -1;
  for (Input& input : gInputs) input = {};
  gDeviceNames.clear();
}

const MidiBackend& Backend() { return kBackend; }
const AudioCaptureBackend& SoundInputs() { return kSoundInputTable; }

DawStatus OpenDaw(const DawPortHandlers& handlers, std::uint32_t& result) {
  result = 0;
  if (!gConnected.load()) {
    result = kResultNoFacility;
    return DawStatus::Unavailable;
  }
  {
    std::lock_guard<std::mutex> hold(gLock);
    gDaw = handlers;
  }
  gDawOpen.store(true);  // before the port exists, so that a server lost meanwhile is reported
  const int status = Ask(RequestKind::OpenDaw, 0, "");
  if (status == 0) return DawStatus::Ready;
  gDawOpen.store(false);
  result = status > 0 ? ResultFromCode(status) : kResultFailed;
  return DawStatus::Failed;
}

void CloseDaw() {
  if (gDawOpen.exchange(false)) Ask(RequestKind::CloseDaw, 0, "");
}

std::string ClientName() {
  std::string name;
  return Ask(RequestKind::ClientName, 0, "", &name) == 0 ? name : "";
}

bool OpenSound(const std::string& soundFont, std::string& why) {
  // The bridge loads the font on a thread of its own and answers meanwhile: ask until the
  // load is done, each question under the lock only for its own round trip.
  const auto deadline = Clock::now() + std::chrono::milliseconds(kSoundFontMs);
  std::string reason;
  int status = EBUSY;
  bool started = false;
  while (Clock::now() < deadline) {
    reason.clear();
    status = started ? Ask(RequestKind::SoundStatus, 0, "", &reason) : Ask(RequestKind::OpenSound, 0, soundFont, &reason);
    if (status < 0) break;
    if (!started && status == 0) {
      started = true;
      continue;
    }
    if (status != EINPROGRESS && status != EBUSY) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (status == 0) return true;
  if (status == EINPROGRESS || status == EBUSY) {
    Ask(RequestKind::CloseSound, 0, "");  // given up on: the bridge frees it when it is loaded
    why = "the sound font did not load within " + std::to_string(kSoundFontMs / 1000) + " s";
    return false;
  }
  why = status < 0 ? "the JACK bridge did not answer" : reason.empty() ? std::strerror(status) : reason;
  return false;
}

void PlaySound(std::uint32_t message) { Ask(RequestKind::PlaySound, message, ""); }

void CloseSound() { Ask(RequestKind::CloseSound, 0, ""); }

void SetChangedHandler(void (*changed)(void*), void* user) {
  if (changed != nullptr) gChangedUser.store(user);
  gChanged.store(changed, std::memory_order_release);
}

void SetServerHandler(void (*handler)(MidiServerEvent, void*), void* user) {
  if (handler != nullptr) gServerEventUser.store(user);
  gServerEvent.store(handler, std::memory_order_release);
}

}  // namespace platform::jack
