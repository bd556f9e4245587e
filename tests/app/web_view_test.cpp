// The web view's server: what it answers, its limits, and the chord stream.
#include "app/web_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace veltrano {
namespace {

namespace net = platform::net;

TEST(WebView, RequestHeads) {
  const struct {
    const char* head;
    int status;
    const char* path;
  } rows[] = {
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:7312", 0, "/"},
      {"GET /?layout=classroom&size=200 HTTP/1.1\r\nhost: LOCALHOST:7312\r\nAccept: */*", 0, "/"},
      {"GET /events HTTP/1.0\r\nHost:localhost:7312", 0, "/events"},
      {"GET / HTTP/1.1\r\nHost: evil.example:7312", 421, ""},     // a name pointed at 127.0.0.1
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:7313", 421, ""},        // another port
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1", 421, ""},
      {"GET / HTTP/1.1", 400, ""},                                 // no Host
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:7312\r\nHost: 127.0.0.1:7312", 400, ""},
      {"POST / HTTP/1.1\r\nHost: 127.0.0.1:7312", 405, ""},
      {"HEAD / HTTP/1.1\r\nHost: 127.0.0.1:7312", 405, ""},
      {"GET /settings.json HTTP/1.1\r\nHost: 127.0.0.1:7312", 404, ""},
      {"GET ../x HTTP/1.1\r\nHost: 127.0.0.1:7312", 400, ""},
      {"GET / HTTP/2.0\r\nHost: 127.0.0.1:7312", 505, ""},
      {"garbage", 400, ""},
      {"GET / HTTP/1.1\r\nno colon here", 400, ""},
  };
  for (const auto& row : rows) {
    const RequestHead head = ReadRequestHead(row.head, 7312);
    EXPECT_EQ(head.status, row.status) << row.head;
    if (row.status == 0) {
      EXPECT_EQ(head.path, row.path) << row.head;
      EXPECT_EQ(head.events, std::string(row.path) == "/events");
    }
  }
}

// A client of the test's own on the same sockets.
struct Client {
  net::Socket socket = net::kNoSocket;
  std::string received;

  bool Connect(int port) {
    socket = net::ConnectLoopback(port);
    return socket != net::kNoSocket;
  }
  // Takes what has come, without waiting.
  void Drain() {
    char buffer[65536];
    for (long got; (got = net::Receive(socket, buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(got));
    if (received.size() > (1 << 20)) received.erase(0, received.size() - 4096);
  }
  void Send(const std::string& text) const { net::Send(socket, text.data(), text.size()); }
  // Reads until `text` has come, the connection ends or the time is up.
  bool WaitFor(const std::string& text, int ms = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char buffer[4096];
    while (received.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::vector<net::PollEntry> entries{{socket, true}};
      net::Poll(entries, 50);
      if (!entries[0].readable && !entries[0].failed) continue;
      const long got = net::Receive(socket, buffer, sizeof buffer);
      if (got < 0) return received.find(text) != std::string::npos;
      received.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }
  // True once the server has closed the connection.
  bool Closed(int ms = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
      std::vector<net::PollEntry> entries{{socket, true}};
      net::Poll(entries, 50);
      if (!entries[0].readable && !entries[0].failed) continue;
      const long got = net::Receive(socket, buffer, sizeof buffer);
      if (got < 0) return true;
      received.append(buffer, static_cast<std::size_t>(got));
    }
    return false;
  }
  ~Client() { net::Close(socket); }
};

std::string Get(int port, const std::string& path) {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

bool WaitUntil(const std::function<bool()>& condition, int ms = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(WebView, ThePageAndTheChordStream) {
  WebView view;
  std::string error;
  ASSERT_EQ(view.Start(0, error), net::ListenResult::Listening) << error;
  const int port = view.Port();
  Client page;
  ASSERT_TRUE(page.Connect(port));
  page.Send(Get(port, "/?parts=symbol"));
  ASSERT_TRUE(page.WaitFor("</html>"));
  EXPECT_EQ(page.received.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_NE(page.received.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos);
  EXPECT_EQ(page.received.find("Access-Control-Allow-Origin"), std::string::npos);  // no other origin reads it
  EXPECT_TRUE(page.Closed());

  view.Publish(R"({"symbol":"Cmaj7"})");
  Client late;  // comes after the chord: gets it at once
  ASSERT_TRUE(late.Connect(port));
  late.Send(Get(port, "/events"));
  ASSERT_TRUE(late.WaitFor("data: {\"symbol\":\"Cmaj7\"}\n\n"));
  EXPECT_NE(late.received.find("Content-Type: text/event-stream\r\n"), std::string::npos);
  ASSERT_TRUE(WaitUntil([&] { return view.Streams() == 1; }));
  view.Publish(R"({"symbol":"Dm7"})");
  view.Publish(R"({"symbol":"Dm7"})");  // the same chord again is not sent again
  view.Publish(R"({"symbol":"G7"})");
  ASSERT_TRUE(late.WaitFor("data: {\"symbol\":\"G7\"}\n\n"));
  EXPECT_EQ(late.received.find("Dm7\"}\n\ndata: {\"symbol\":\"Dm7"), std::string::npos);

  // A client that goes away mid-stream is let go; the others go on.
  {
    Client gone;
    ASSERT_TRUE(gone.Connect(port));
    gone.Send(Get(port, "/events"));
    ASSERT_TRUE(gone.WaitFor("G7"));
  }
  ASSERT_TRUE(WaitUntil([&] { return view.Streams() == 1; }));
  view.Publish(R"({"symbol":"A7"})");
  EXPECT_TRUE(late.WaitFor("A7"));

  // Stopping with a stream open ends it.
  view.Stop();
  EXPECT_TRUE(late.Closed());
}

TEST(WebView, LimitsKeepItSmall) {
  WebViewLimits limits;
  limits.maxConnections = 4;
  limits.headMs = 300;
  limits.maxPendingBytes = 64 * 1024;
  WebView view(limits);
  std::string error;
  ASSERT_EQ(view.Start(0, error), net::ListenResult::Listening) << error;
  const int port = view.Port();

  // A head past the bound: 431, and the server goes on.
  Client big;
  ASSERT_TRUE(big.Connect(port));
  big.Send("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Pad: " + std::string(8000, 'a'));
  EXPECT_TRUE(big.WaitFor("HTTP/1.1 431 "));
  EXPECT_TRUE(big.Closed());

  // A request that never ends: 408 after the time-out.
  Client slow;
  ASSERT_TRUE(slow.Connect(port));
  slow.Send("GET / HTTP/1.1\r\n");
  EXPECT_TRUE(slow.WaitFor("HTTP/1.1 408 "));

  // More connections than the bound: the newcomer is served in the place of the oldest
  // stream, which is closed (a page opens a new one by itself).
  std::vector<std::unique_ptr<Client>> streams;
  for (int i = 0; i < 5; ++i) {
    streams.push_back(std::make_unique<Client>());
    ASSERT_TRUE(streams.back()->Connect(port));
    streams.back()->Send(Get(port, "/events"));
    ASSERT_TRUE(streams.back()->WaitFor("retry: 1000"));
  }
  EXPECT_TRUE(streams[0]->Closed());
  ASSERT_TRUE(WaitUntil([&] { return view.Streams() == 4; }));
  streams.erase(streams.begin());

  // A stream that never reads is dropped once its backlog passes the bound; the one that
  // reads still gets every chord.
  const std::string pad(16000, 'x');
  for (int i = 0; i < 20000 && view.Streams() == 4; ++i) {
    view.Publish("{\"n\":" + std::to_string(i) + ",\"pad\":\"" + pad + "\"}");
    streams[0]->Drain();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_TRUE(WaitUntil([&] { return view.Streams() < 4; }));
  view.Publish("{\"last\":1}");
  EXPECT_TRUE(streams[0]->WaitFor("{\"last\":1}", 10000));
}

// What any program on the machine can do to the server: heads that never end and streams
// that never read, as many as the table holds. Real requests and streams still get through.
TEST(WebView, StalledHeadsAndUnreadStreamsLeaveRoomForRealClients) {
  WebViewLimits limits;
  limits.maxConnections = 16;
  WebView view(limits);
  std::string error;
  ASSERT_EQ(view.Start(0, error), net::ListenResult::Listening) << error;
  const int port = view.Port();
  std::vector<std::unique_ptr<Client>> attack;
  for (int i = 0; i < 32; ++i) {
    attack.push_back(std::make_unique<Client>());
    ASSERT_TRUE(attack.back()->Connect(port));
    if (i % 2 == 0) attack.back()->Send("GET / HTTP/1.1\r\nHost: 127.0.0.1:");  // and nothing more
    else attack.back()->Send(Get(port, "/events"));                               // and never read
  }
  for (int round = 0; round < 3; ++round) {
    Client page;
    ASSERT_TRUE(page.Connect(port));
    page.Send(Get(port, "/"));
    EXPECT_TRUE(page.WaitFor("</html>")) << page.received;
    EXPECT_EQ(page.received.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << page.received;
  }
  Client stream;
  ASSERT_TRUE(stream.Connect(port));
  stream.Send(Get(port, "/events"));
  ASSERT_TRUE(stream.WaitFor("retry: 1000"));
  view.Publish(R"({"symbol":"F#m7"})");
  EXPECT_TRUE(stream.WaitFor("F#m7"));
  // A head that never ends is let go long before a full request time.
  Client slow;
  ASSERT_TRUE(slow.Connect(port));
  slow.Send("GET /");
  EXPECT_TRUE(slow.WaitFor("HTTP/1.1 408 ", 3000));
}

// A stream whose socket buffer stays full (its reader stopped reading) is dropped after a
// while even when its backlog is small against the byte bound.
TEST(WebView, AStreamWhoseSocketStaysFullIsDropped) {
  WebViewLimits limits;
  limits.maxPendingBytes = std::size_t{1} << 30;
  limits.stallMs = 1000;
  WebView view(limits);
  std::string error;
  ASSERT_EQ(view.Start(0, error), net::ListenResult::Listening) << error;
  const int port = view.Port();
  Client reader, idle;
  for (Client* c : {&reader, &idle}) {
    ASSERT_TRUE(c->Connect(port));
    c->Send(Get(port, "/events"));
    ASSERT_TRUE(c->WaitFor("retry: 1000"));
  }
  const std::string pad(64000, 'x');
  for (int i = 0; i < 3000 && view.Streams() == 2; ++i) {
    view.Publish("{\"n\":" + std::to_string(i) + ",\"pad\":\"" + pad + "\"}");
    reader.Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(WaitUntil([&] { return view.Streams() == 1; }));
  view.Publish("{\"last\":1}");
  EXPECT_TRUE(reader.WaitFor("{\"last\":1}", 10000));
}

TEST(WebView, APortInUseIsSaid) {
  WebView first, second;
  std::string error;
  ASSERT_EQ(first.Start(0, error), net::ListenResult::Listening) << error;
  EXPECT_EQ(second.Start(first.Port(), error), net::ListenResult::InUse);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(second.Running());
}

}  // namespace
}  // namespace veltrano
