#include "app/web_view.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace veltrano {
namespace {

namespace net = platform::net;
using Clock = std::chrono::steady_clock;

// Folds ASCII letters only, whatever the locale; used for the header name and for "localhost".
bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The default covers 200, so a new error status needs its own case or it would go out as "OK".
std::string Reason(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 421: return "Misdirected Request";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "OK";
  }
}

// A whole answer: a status line, headers that keep the page to this origin, and the body.
std::string Answer(int status, std::string_view type, std::string_view body) {
  std::string text = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
                     "\r\nContent-Type: " + std::string(type) + "\r\nContent-Length: " + std::to_string(body.size()) +
                     "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
                     "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
                     "connect-src 'self'\r\nReferrer-Policy: no-referrer\r\nConnection: close\r\n";
  if (status == 405) text += "Allow: GET\r\n";
  text += "\r\n";
  text += body;
  return text;
}

// The blank line ends the event, so the JSON must be on one line: a raw line break in it would cut
// the data field short.
std::string Event(const std::string& json) { return "data: " + json + "\n\n"; }

struct Connection {
  net::Socket socket = net::kNoSocket;
  std::string in;              // the request as it comes
  std::string out;             // what is still to send
  bool streaming = false;      // an event stream
  bool closing = false;        // closed once `out` is sent
  Clock::time_point since;     // when it came (a request) or last wrote (a stream)
  Clock::time_point opened;    // when it came
  Clock::time_point stalled;   // since when its output waits (a stream), or the epoch
  std::uint64_t version = 0;   // the chord it was sent last
};

// The connection a newcomer replaces when the table is full (see WebViewLimits), or -1.
std::ptrdiff_t Replaceable(const std::vector<std::unique_ptr<Connection>>& connections) {
  const auto oldest = [&](auto&& fits) {
    std::ptrdiff_t found = -1;
    for (std::size_t i = 0; i < connections.size(); ++i) {
      const Connection& c = *connections[i];
      if (fits(c) && (found < 0 || c.opened < connections[static_cast<std::size_t>(found)]->opened))
        found = static_cast<std::ptrdiff_t>(i);
    }
    return found;
  };
  std::ptrdiff_t found = oldest([](const Connection& c) { return !c.streaming && !c.closing; });
  if (found < 0) found = oldest([](const Connection& c) { return c.streaming && c.stalled != Clock::time_point(); });
  if (found < 0) found = oldest([](const Connection& c) { return c.streaming; });
  return found;
}

}  // namespace

RequestHead ReadRequestHead(std::string_view head, int port) {
  RequestHead result;
  const std::size_t lineEnd = head.find("\r\n");
  const std::string_view line = head.substr(0, lineEnd);
  // The check on first matters: npos + 1 is 0, so the second search would start over at the
  // beginning. For "GET /events HTTP/1.1" the spaces are at 3 and 11.
  const std::size_t first = line.find(' '), second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return {400};
  const std::string_view method = line.substr(0, first), target = line.substr(first + 1, second - first - 1),
                         version = line.substr(second + 1);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return {version.substr(0, 5) == "HTTP/" ? 505 : 400};
  if (target.empty() || target[0] != '/') return {400};
  // One Host, naming this server on the loopback address: a name of another site pointed
  // at 127.0.0.1 (DNS rebinding) gets nothing.
  int hosts = 0;
  bool ours = false;
  std::string_view rest = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    const std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    const std::size_t colon = field.find(':');
    // A line without a name before a colon spoils the whole request, even if a good Host came
    // earlier.
    if (colon == std::string_view::npos || colon == 0) return {400};
    if (!SameWord(field.substr(0, colon), "host")) continue;
    ++hosts;
    const std::string_view host = Trim(field.substr(colon + 1));
    const std::size_t colonAt = host.rfind(':');
    const bool portMatches = colonAt != std::string_view::npos && host.substr(colonAt + 1) == std::to_string(port);
    const std::string_view name = colonAt == std::string_view::npos ? host : host.substr(0, colonAt);
    // A Host without a port leaves portMatches false and ends as 421.
    ours = portMatches && (name == "127.0.0.1" || SameWord(name, "localhost"));
  }
  // The Host is judged before the method and the path, so a request under a foreign name learns
  // nothing about either.
  if (hosts != 1) return {400};
  if (!ours) return {421};
  if (method != "GET") return {405};
  result.path = std::string(target.substr(0, target.find('?')));
  if (result.path == "/events") result.events = true;
  else if (result.path != "/") return {404};
  return result;
}

net::ListenResult WebView::Start(int port, std::string& error) {
  Stop();
  if (!net::OpenWaker(waker_)) {
    error = "no wake-up socket";
    return net::ListenResult::Failed;
  }
  const net::ListenResult result = net::ListenLoopback(port, listener_, error);
  if (result != net::ListenResult::Listening) {
    net::CloseWaker(waker_);
    return result;
  }
  // The port and the cleared stop flag must be set before the thread starts, since Run reads both.
  port_ = port;
  stopping_ = false;
  thread_ = std::thread([this] { Run(); });
  return result;
}

void WebView::Stop() {
  if (!thread_.joinable()) return;
  // The flag goes up before the poke, so the woken loop sees it. The sockets are closed only after
  // the join, when Run no longer uses them.
  stopping_ = true;
  net::Poke(waker_);
  thread_.join();
  net::Close(listener_);
  listener_ = net::kNoSocket;
  net::CloseWaker(waker_);
}

void WebView::Publish(std::string json) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // An unchanged chord wakes nobody. Changes that come faster than Run's passes are merged:
    // after versions 5, 6 and 7 a stream may get only 7.
    if (json == current_) return;
    current_ = std::move(json);
    ++version_;
  }
  net::Poke(waker_);
}

void WebView::Run() {
  std::vector<std::unique_ptr<Connection>> connections;
  std::vector<net::PollEntry> entries;
  std::string current;
  std::uint64_t version = 0;
  char buffer[4096];
  auto lastBeat = Clock::now();
  while (!stopping_) {
    entries.clear();
    entries.push_back({listener_, true});
    entries.push_back({waker_.socket, true});
    // Every connection is read: a request as it comes, and on a stream the close that ends it.
    for (const auto& c : connections) entries.push_back({c->socket, true, !c->out.empty()});
    if (!net::Poll(entries, 500)) break;
    if (entries[1].readable) net::Drain(waker_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (version_ != version) {
        version = version_;
        current = current_;
      }
    }
    const auto now = Clock::now();
    const bool beat = now - lastBeat >= std::chrono::milliseconds(limits_.heartbeatMs);
    if (beat) lastBeat = now;
    // Each connection: read its request, answer it, stream the chord.
    for (std::size_t i = 0; i < connections.size(); ++i) {
      Connection& c = *connections[i];
      const net::PollEntry& e = entries[i + 2];
      bool gone = e.failed && !e.readable;
      if (!gone && e.readable && !c.streaming && !c.closing) {
        const long got = net::Receive(c.socket, buffer, sizeof buffer);
        if (got < 0) gone = true;
        else c.in.append(buffer, static_cast<std::size_t>(got));
        const std::size_t end = c.in.find("\r\n\r\n");
        if (end == std::string::npos && c.in.size() > limits_.maxRequestBytes) {
          c.out = Answer(431, "text/plain", "request too large\n");
          c.closing = true;
        } else if (end != std::string::npos) {
          const RequestHead head = end > limits_.maxRequestBytes ? RequestHead{431} : ReadRequestHead(c.in.substr(0, end), port_);
          if (head.status != 0) {
            c.out = Answer(head.status, "text/plain", Reason(head.status) + "\n");
            c.closing = true;
          } else if (head.events) {
            c.out = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
                    "X-Content-Type-Options: nosniff\r\nConnection: keep-alive\r\n\r\nretry: 1000\n\n";
            if (version != 0) c.out += Event(current);  // a browser that comes late sees the chord at once
            c.version = version;
            c.streaming = true;
            c.since = now;
            streams_.fetch_add(1);
          } else {
            c.out = Answer(200, "text/html; charset=utf-8", WebViewPage());
            c.closing = true;
          }
          c.in.clear();
        }
      } else if (!gone && e.readable && (c.streaming || c.closing)) {
        // A browser sends nothing more on a stream; what it sends is read and dropped, and
        // its closing is seen here.
        if (net::Receive(c.socket, buffer, sizeof buffer) < 0) gone = true;
      }
      if (!gone && c.streaming) {
        if (c.version != version) {
          c.out += Event(current);
          c.version = version;
        } else if (beat) {
          c.out += ": \n\n";
        }
        if (c.out.size() > limits_.maxPendingBytes) gone = true;  // it reads nothing: let it go
      }
      if (!gone && !c.out.empty()) {
        const long sent = net::Send(c.socket, c.out.data(), c.out.size());
        if (sent < 0) gone = true;
        else if (sent > 0) {
          c.out.erase(0, static_cast<std::size_t>(sent));
          c.since = now;
        }
        // A stream whose socket takes nothing for long is read by nobody.
        if (c.out.empty()) c.stalled = {};
        else if (sent > 0 || c.stalled == Clock::time_point()) c.stalled = now;
        else if (c.streaming && now - c.stalled > std::chrono::milliseconds(limits_.stallMs)) gone = true;
      }
      if (!gone && c.closing && c.out.empty()) gone = true;
      const bool headLate = !c.closing && now - c.opened > std::chrono::milliseconds(limits_.headMs);
      if (!gone && !c.streaming && (headLate || now - c.since > std::chrono::milliseconds(limits_.requestMs))) {
        // A request that never ends (told so, as far as it takes it), or an answer nobody takes.
        if (!c.closing) {
          const std::string late = Answer(408, "text/plain", "Request Timeout\n");
          net::Send(c.socket, late.data(), late.size());
        }
        gone = true;
      }
      if (gone) {
        if (c.streaming) streams_.fetch_sub(1);
        net::Close(c.socket);
        connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i + 2));
        --i;
      }
    }
    // New connections; with the table full one takes the place of another (or, when every
    // one is finishing an answer, is told so and closed).
    if (entries[0].readable) {
      for (net::Socket s; (s = net::Accept(listener_)) != net::kNoSocket;) {
        if (static_cast<int>(connections.size()) >= limits_.maxConnections) {
          const std::ptrdiff_t victim = Replaceable(connections);
          if (victim < 0) {
            const std::string busy = Answer(503, "text/plain", "too many connections\n");
            net::Send(s, busy.data(), busy.size());
            net::Close(s);
            continue;
          }
          if (connections[static_cast<std::size_t>(victim)]->streaming) streams_.fetch_sub(1);
          net::Close(connections[static_cast<std::size_t>(victim)]->socket);
          connections.erase(connections.begin() + victim);
        }
        auto c = std::make_unique<Connection>();
        c->socket = s;
        c->since = c->opened = now;
        connections.push_back(std::move(c));
      }
    }
  }
  for (const auto& c : connections) net::Close(c->socket);
  streams_ = 0;
}

}  // namespace veltrano
