// The JACK bridge: a small process of the program's own that is the program's JACK client.
// libjack's state after its server died cannot be trusted (threads cancelled while they
// held locks), so it never lives in the program: the bridge is started by the program
// (the same executable with kJackBridgeArgument), answers requests on one socket, writes
// MIDI and notices into a pipe, and ends with its server; the next server gets a new one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::jack {

inline constexpr const char* kJackBridgeArgument = "--jack-bridge";
// The bridge's descriptors: requests and replies (a SOCK_SEQPACKET socket), and the
// notices it writes (the write end of a pipe).
inline constexpr int kBridgeRequestFd = 3;
inline constexpr int kBridgeNoticeFd = 4;

// One notice: 16 bytes, written whole (never more than the pipe's atomic size at once).
enum class NoticeKind : std::uint32_t {
  Attempt = 1,    // about to look for a server
  NoServer,       // none answered; the bridge tries again soon
  Connected,      // the client is open and active
  Midi,           // a message: key 0 is the DAW port, else the device key of the request
  PortsChanged,   // another client's MIDI output came or went, or a DAW (dis)connected
  DawReleased,    // the last sender let go of the DAW port
  ServerGone,     // the server shut the client down; the bridge ends now
  Heartbeat,      // written every kHeartbeatMs while connected: the bridge is alive and answering
  Audio,          // two samples of a sound input: `message` the first's bits, `key` the
                  // input's key in its low half and the second's bits in its high half
};
// A connected bridge not heard from for kHeartbeatLostMs (stopped, or stuck) is replaced.
inline constexpr int kHeartbeatMs = 500;
inline constexpr int kHeartbeatLostMs = 2000;
struct Notice {
  NoticeKind kind;
  std::uint32_t message;
  std::uint64_t key;
};
static_assert(sizeof(Notice) == 16);

// A request: this header, then the name (not terminated) where the request has one.
enum class RequestKind : std::uint32_t {
  ListInputs = 1,  // reply: the full names of the inputs, each ended by a NUL
  OpenInput,       // key, name: an input port of ours for `key`, connected from `name`
  CloseInput,      // key
  StillConnected,  // key, name: whether our port for `key` still hears `name`
  OpenDaw,         // the port "Veltrano MIDI In"; status 0, or an errno
  CloseDaw,
  ClientName,      // reply: the client name
  OpenSound,       // name: a sound font, loaded on a thread of the bridge's while it goes on
                   // answering; status 0 once the load started, EBUSY while another one loads
  PlaySound,       // key: a packed short message for the synthesizer
  CloseSound,      // also abandons a load
  ListAudioInputs, // reply: the full names of other clients' audio outputs (capture ports
                   // among them), each ended by a NUL
  OpenAudioInput,  // key, name: an audio input port of ours for `key`, connected from `name`;
                   // reply: the sample rate in text. CloseInput and StillConnected serve it too
  SoundStatus,     // EINPROGRESS while the font loads; 0 once the synthesizer plays on our
                   // audio ports "Sound L" and "Sound R", connected to the first two playback
                   // ports; else an errno and the reason
};
struct Request {
  RequestKind kind;
  std::uint32_t reserved;
  std::uint64_t key;
};
struct Reply {
  std::int32_t status;  // 0 success (StillConnected: 1 yes, 0 no), else an errno
  std::uint32_t reserved;
};

// The largest request or reply packet.
inline constexpr std::size_t kBridgePacketLimit = 1 << 18;

// The bridge process's whole run (called from main); its exit code.
int RunBridge();

}  // namespace platform::jack
