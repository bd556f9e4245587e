// The web view: a page with the current chord, served on the loopback interface only, for
// a browser source in streaming software or a classroom screen. The page is the program's
// own; the chord goes to it as Server-Sent Events (a one-way stream that every browser
// reads with EventSource, which is all the page needs; nothing comes back).
//
// The server runs on a thread of its own with one poll over its connections, so it never
// blocks the window; Publish hands it the chord and returns at once. Requests are read-only
// GETs of "/" and "/events" whose Host names 127.0.0.1 or localhost with the server's port
// (a page elsewhere that points a name at 127.0.0.1 gets 421); anything else gets a 4xx
// and changes nothing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/net.h"

namespace veltrano {

inline constexpr int kWebViewDefaultPort = 7312;

// What the first lines of a request say, and the answer it gets.
struct RequestHead {
  int status = 0;         // 0 when the request is served, else the 4xx to answer
  std::string path;       // without the query
  bool events = false;    // the event stream
};
// Reads a request's head (up to and without the blank line) for a server on `port`.
RequestHead ReadRequestHead(std::string_view head, int port);

// The limits that keep the server small whatever the browsers do. Every peer shares the
// loopback address, so connections are judged by age and progress: a head must come
// quickly, a stream whose output stops moving goes, and when the table is full the newest
// comer takes the place of the oldest one that is still sending its head, else of the
// oldest stalled stream, else of the oldest stream (a page reconnects by itself).
struct WebViewLimits {
  std::size_t maxRequestBytes = 4096;     // a request head larger is 431
  int maxConnections = 768;               // a full table makes room as said above
  int headMs = 1000;                      // a head not complete by then is 408
  int requestMs = 5000;                   // an answer not taken by then is dropped
  std::size_t maxPendingBytes = 256 * 1024;  // a stream that reads nothing past this is closed
  int stallMs = 10000;                    // a stream whose socket takes nothing that long is closed
  int heartbeatMs = 15000;                // a comment line on quiet streams
};

class WebView {
 public:
  explicit WebView(WebViewLimits limits = {}) : limits_(limits) {}
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;
  ~WebView() { Stop(); }

  // Listens on 127.0.0.1:port (0: any free port); InUse when another program has it.
  platform::net::ListenResult Start(int port, std::string& error);
  void Stop();
  bool Running() const { return thread_.joinable(); }
  int Port() const { return port_; }
  // The chord as the page's JSON; sent to every stream when it differs from the last.
  void Publish(std::string json);
  // Streams open now (for tests and the benchmark).
  int Streams() const { return streams_.load(); }

 private:
  void Run();

  WebViewLimits limits_;
  platform::net::Socket listener_ = platform::net::kNoSocket;
  platform::net::Waker waker_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> streams_{0};
  std::mutex mutex_;  // guards the two below
  std::string current_;
  std::uint64_t version_ = 0;
};

// The page the server serves (HTML with its style and script).
std::string_view WebViewPage();

}  // namespace veltrano
