// The loopback sockets on Winsock.
#include "platform/net.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#include "platform/windows/wide.h"

namespace platform::net {
namespace {

// Gives the program TCP connections and a UDP waker, all bound or connected to the loopback
// address alone. Startup comes first wherever a socket is made, and kNoSocket stands for a socket
// that could not be had. Sockets are switched to non-blocking, so Send and Receive answer 0 where
// they would have to wait, and the waiting is left to Poll. A Waker is a datagram socket that
// sends to its own port: Poke makes it readable, which ends a Poll that watches it, and Drain
// empties it again.
sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool NonBlocking(SOCKET s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0;
}

// Finds the port the system really gave, which matters after binding to port 0. The result 0 means
// failure.
int LocalPort(SOCKET s) {
  sockaddr_in bound{};
  int length = sizeof bound;
  return getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length) == 0 ? ntohs(bound.sin_port) : 0;
}

SOCKET Native(Socket s) { return static_cast<SOCKET>(s); }

// Call it straight after the failed call: the error code is per thread, and another socket call
// may overwrite it.
bool WouldBlock() {
  const int why = WSAGetLastError();
  return why == WSAEWOULDBLOCK || why == WSAEINTR;
}

}  // namespace

bool Startup() {
  // The static is initialised once, even if several threads arrive together. A failed start is
  // remembered too and not tried again.
  static const bool ready = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

ListenResult ListenLoopback(int& port, Socket& listener, std::string& error) {
  listener = kNoSocket;
  if (!Startup()) {
    error = "no sockets";
    return ListenResult::Failed;
  }
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    error = ErrorText(static_cast<DWORD>(WSAGetLastError()));
    return ListenResult::Failed;
  }
  // Nobody else may bind the port while it is ours (the default lets a program share it).
  BOOL exclusive = TRUE;
  // Takes effect only when set before bind.
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  const sockaddr_in address = Loopback(port);
  if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Read before closesocket, which may replace the error code.
    const int why = WSAGetLastError();
    closesocket(s);
    error = ErrorText(static_cast<DWORD>(why));
    return why == WSAEADDRINUSE || why == WSAEACCES ? ListenResult::InUse : ListenResult::Failed;
  }
  if (listen(s, 64) != 0 || !NonBlocking(s)) {
    error = ErrorText(static_cast<DWORD>(WSAGetLastError()));
    closesocket(s);
    return ListenResult::Failed;
  }
  // With port 0 on entry the system picked one, and the caller learns it here.
  port = LocalPort(s);
  listener = static_cast<Socket>(s);
  return ListenResult::Listening;
}

Socket ConnectLoopback(int port) {
  if (!Startup()) return kNoSocket;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return kNoSocket;
  const sockaddr_in address = Loopback(port);
  // The connect itself still blocks; the socket becomes non-blocking only once the connection
  // stands.
  if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || !NonBlocking(s)) {
    closesocket(s);
    return kNoSocket;
  }
  return static_cast<Socket>(s);
}

Socket Accept(Socket listener) {
  // kNoSocket covers both "no client is waiting" and a real error.
  SOCKET s = accept(Native(listener), nullptr, nullptr);
  if (s == INVALID_SOCKET) return kNoSocket;
  NonBlocking(s);
  BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  return static_cast<Socket>(s);
}

long Send(Socket socket, const char* bytes, std::size_t size) {
  // One call takes at most 1 MiB and may send less, so the caller goes on from the returned count.
  const int sent = send(Native(socket), bytes, static_cast<int>(std::min<std::size_t>(size, 1 << 20)), 0);
  if (sent != SOCKET_ERROR) return sent;
  return WouldBlock() ? 0 : -1;
}

long Receive(Socket socket, char* bytes, std::size_t size) {
  const int got = recv(Native(socket), bytes, static_cast<int>(std::min<std::size_t>(size, 1 << 20)), 0);
  if (got > 0) return got;
  // recv gives 0 when the peer has closed. That becomes -1, because 0 already means "nothing yet"
  // here; size must therefore not be 0.
  if (got == 0) return -1;
  return WouldBlock() ? 0 : -1;
}

void Close(Socket socket) {
  if (socket != kNoSocket) closesocket(Native(socket));
}

bool Poll(std::vector<PollEntry>& entries, int timeoutMs) {
  std::vector<WSAPOLLFD> fds(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    fds[i].fd = Native(entries[i].socket);
    // An entry that wants neither is still watched: the failure flags are reported unasked.
    fds[i].events = static_cast<SHORT>((entries[i].wantRead ? POLLRDNORM : 0) | (entries[i].wantWrite ? POLLWRNORM : 0));
  }
  const int ready = WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), timeoutMs);
  if (ready == SOCKET_ERROR) return false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // After a timeout ready is 0 and all three answers are cleared, so none survive from an
    // earlier round.
    entries[i].readable = ready > 0 && (fds[i].revents & POLLRDNORM) != 0;
    entries[i].writable = ready > 0 && (fds[i].revents & POLLWRNORM) != 0;
    entries[i].failed = ready > 0 && (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
  }
  return true;
}

bool OpenWaker(Waker& waker) {
  // Winsock has no pipe a poll can watch: a TCP pair on the loopback, made through a
  // listener that lives only for this call. The accepted end is kept only when its peer is
  // the very socket that connected (another program may race for the listener's port).
  if (!Startup()) return false;
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return false;
  SOCKET writer = INVALID_SOCKET, reader = INVALID_SOCKET;
  const auto fail = [&] {
    if (reader != INVALID_SOCKET) closesocket(reader);
    if (writer != INVALID_SOCKET) closesocket(writer);
    closesocket(listener);
    return false;
  };
  const BOOL exclusive = TRUE;
  setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  sockaddr_in address = Loopback(0);
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0) return fail();
  address = Loopback(LocalPort(listener));
  writer = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (writer == INVALID_SOCKET || connect(writer, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return fail();
  sockaddr_in mine{};
  int mineLength = sizeof mine;
  if (getsockname(writer, reinterpret_cast<sockaddr*>(&mine), &mineLength) != 0) return fail();
  for (int tries = 0; tries < 8 && reader == INVALID_SOCKET; ++tries) {
    sockaddr_in peer{};
    int peerLength = sizeof peer;
    SOCKET s = accept(listener, reinterpret_cast<sockaddr*>(&peer), &peerLength);
    if (s == INVALID_SOCKET) return fail();
    if (peer.sin_port == mine.sin_port && peer.sin_addr.s_addr == mine.sin_addr.s_addr) reader = s;
    else closesocket(s);  // somebody else's connection
  }
  if (reader == INVALID_SOCKET || !NonBlocking(reader) || !NonBlocking(writer)) return fail();
  closesocket(listener);
  const BOOL on = TRUE;  // each poke goes out at once, not held back behind the last
  setsockopt(writer, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  waker.socket = static_cast<Socket>(reader);
  waker.writer = static_cast<Socket>(writer);
  return true;
}

void Poke(const Waker& waker) {
  if (waker.writer == kNoSocket) return;
  const char byte = 1;
  send(Native(waker.writer), &byte, 1, 0);  // a full buffer already wakes the poll
}

void Drain(const Waker& waker) {
  char bytes[64];
  // Several pokes may have queued up. The loop ends when recv would block, so it relies on the
  // socket being non-blocking.
  while (recv(Native(waker.socket), bytes, sizeof bytes, 0) > 0) {
  }
}

void CloseWaker(Waker& waker) {
  Close(waker.socket);
  Close(waker.writer);
  waker = {};
}

}  // namespace platform::net
