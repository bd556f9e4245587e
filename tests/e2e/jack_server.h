// A real JACK server (dummy driver) of a test's own, in a /dev/shm of the test process's
// own, and the MIDI peer that runs scripts on it (tests/e2e/midi_peer.cpp).
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/gui_session.h"

namespace veltrano::test {

// libjack keeps its server registry, sockets and semaphores in /dev/shm. Each test process
// gets a /dev/shm of its own, so its servers never meet other servers or what killed ones
// left behind; the mount goes away with the process. Call it first in main.
bool PrivateShm();

struct JackServer {
  std::string name = "veltrano-test";
  int pid = -1;
  int clientTimeoutMs = 0;  // 0: the server's own (a client later than that is dropped)
  JackServer() { Start(); }
  explicit JackServer(int timeoutMs) : clientTimeoutMs(timeoutMs) { Start(); }
  void Start();
  // "client:port" names of the ports that `port` is connected to.
  std::vector<std::string> Connections(const std::string& port) const;
  int OwnInputPorts() const;
  ~JackServer() { Terminate(pid); }
  std::string Env() const { return "JACK_DEFAULT_SERVER=" + name; }
};

// A JACK peer that runs a script on the test's server; kept alive by "hold".
struct Peer : ScriptPeer {
  Peer(const JackServer& server, const TempDir& dir, const std::string& client, const std::string& script)
      : ScriptPeer(VELTRANO_MIDI_PEER, dir, client, script, {server.Env()}) {}
};

}  // namespace veltrano::test
