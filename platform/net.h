// Sockets on the loopback interface, for the program's own small web server: a listener
// on 127.0.0.1, non-blocking connections, a poll over them, and a wake-up socket another
// thread can poke. Every call returns at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::net {

using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// Readies the system's sockets (once per process); false when there are none.
bool Startup();

enum class ListenResult { Listening, InUse, Failed };
// A non-blocking listener on 127.0.0.1:port (0: a free port, which `port` then holds).
// Another program's listener on the port is InUse; `error` says why it failed.
ListenResult ListenLoopback(int& port, Socket& listener, std::string& error);
// A connection to 127.0.0.1:port (made blocking, then non-blocking), or kNoSocket.
Socket ConnectLoopback(int port);
// A waiting connection, non-blocking, or kNoSocket.
Socket Accept(Socket listener);
// Bytes sent or received; 0 when the call would block; -1 when the connection is gone (or,
// for Receive, closed by the peer).
long Send(Socket socket, const char* bytes, std::size_t size);
long Receive(Socket socket, char* bytes, std::size_t size);
void Close(Socket socket);

struct PollEntry {
  Socket socket = kNoSocket;
  bool wantRead = false, wantWrite = false;
  bool readable = false, writable = false, failed = false;  // set by Poll
};
// Waits up to `timeoutMs` for one of the entries to be ready; false on an error of the poll itself.
bool Poll(std::vector<PollEntry>& entries, int timeoutMs);

// A private channel that another thread pokes (Poke) to wake a Poll that watches `socket`
// for reading; Drain empties it. Nothing outside the process can write to it: a pipe on
// POSIX, a connected pair of sockets whose ends were checked against each other on Winsock.
struct Waker {
  Socket socket = kNoSocket;   // the end that Poll watches
  Socket writer = kNoSocket;   // the end Poke writes to
};
bool OpenWaker(Waker& waker);
void Poke(const Waker& waker);
void Drain(const Waker& waker);
void CloseWaker(Waker& waker);

}  // namespace platform::net
