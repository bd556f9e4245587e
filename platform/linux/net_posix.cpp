// The loopback sockets on POSIX.
#include "platform/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::net {
namespace {

// Opens, uses and closes IPv4 sockets on the loopback address, so their traffic stays on this
// machine. ListenLoopback, Accept and ConnectLoopback hand out non-blocking TCP sockets; Send and
// Receive then answer 0 for "try again later" and -1 for a connection to give up, and Poll tells
// when trying is worthwhile. A waker is a UDP socket that is sent to at its own port: Poke makes
// it readable, which ends a Poll that includes it, and Drain empties it again.
sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool NonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int LocalPort(int fd) {
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  return getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0 ? ntohs(bound.sin_port) : 0;
}

}  // namespace

bool Startup() { return true; }

// The port is read and written: 0 lets the kernel pick a free one, and the port really bound is
// stored on success. On failure listener stays kNoSocket and error holds the system's text.
ListenResult ListenLoopback(int& port, Socket& listener, std::string& error) {
  listener = kNoSocket;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::strerror(errno);
    return ListenResult::Failed;
  }
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);  // a restart soon after a stop binds again
  const sockaddr_in address = Loopback(port);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Kept because close may overwrite errno, and the value is needed twice afterwards.
    const int why = errno;
    close(fd);
    error = std::strerror(why);
    return why == EADDRINUSE ? ListenResult::InUse : ListenResult::Failed;
  }
  if (listen(fd, 64) != 0 || !NonBlocking(fd)) {
    error = std::strerror(errno);
    close(fd);
    return ListenResult::Failed;
  }
  port = LocalPort(fd);
  listener = fd;
  return ListenResult::Listening;
}

Socket ConnectLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoSocket;
  const sockaddr_in address = Loopback(port);
  // Connects while the socket still blocks, so the outcome is known here and not through a later
  // Poll.
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || !NonBlocking(fd)) {
    close(fd);
    return kNoSocket;
  }
  return fd;
}

Socket Accept(Socket listener) {
  const int fd = accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return kNoSocket;
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // each event goes out at once
  return fd;
}

long Send(Socket socket, const char* bytes, std::size_t size) {
  // MSG_NOSIGNAL turns a write to a closed connection into an error, reported as -1; SIGPIPE would
  // by default end the process. The count returned may be less than size, and the caller sends the
  // rest.
  const ssize_t sent = send(static_cast<int>(socket), bytes, size, MSG_NOSIGNAL);
  if (sent >= 0) return static_cast<long>(sent);
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

long Receive(Socket socket, char* bytes, std::size_t size) {
  const ssize_t got = recv(static_cast<int>(socket), bytes, size, 0);
  if (got > 0) return static_cast<long>(got);
  // The peer has closed its side. This becomes -1 because 0 already means that nothing has arrived
  // yet.
  if (got == 0) return -1;
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

void Close(Socket socket) {
  if (socket != kNoSocket) close(static_cast<int>(socket));
}

bool Poll(std::vector<PollEntry>& entries, int timeoutMs) {
  std::vector<pollfd> fds(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    fds[i].fd = static_cast<int>(entries[i].socket);
    fds[i].events = static_cast<short>((entries[i].wantRead ? POLLIN : 0) | (entries[i].wantWrite ? POLLOUT : 0));
  }
  const int ready = poll(fds.data(), fds.size(), timeoutMs);
  // An interrupted wait counts as a round with nothing ready: the loop below clears the three
  // result flags of each entry and the call succeeds.
  if (ready < 0 && errno != EINTR) return false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].readable = ready > 0 && (fds[i].revents & POLLIN) != 0;
    entries[i].writable = ready > 0 && (fds[i].revents & POLLOUT) != 0;
    entries[i].failed = ready > 0 && (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
  }
  return true;
}

bool OpenWaker(Waker& waker) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  waker.socket = ends[0];
  waker.writer = ends[1];
  return true;
}

void Poke(const Waker& waker) {
  if (waker.writer == kNoSocket) return;
  const char byte = 1;
  // A full pipe already wakes the poll: the byte that does not fit is not needed.
  [[maybe_unused]] const ssize_t written = write(static_cast<int>(waker.writer), &byte, 1);
}

void Drain(const Waker& waker) {
  char bytes[64];
  while (read(static_cast<int>(waker.socket), bytes, sizeof bytes) > 0) {
  }
}

void CloseWaker(Waker& waker) {
  Close(waker.socket);
  Close(waker.writer);
  waker = {};
}

}  // namespace platform::net
