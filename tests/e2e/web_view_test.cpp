// The web view of the real program: curl and raw sockets against its server, and a page
// in headless Chromium that shows the chord typed in the window.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/gui_session.h"
#include "tests/support/png.h"

namespace veltrano {
namespace {

using test::Desktop;
using test::RunningApp;

// A port no one listens on now.
int FreePort() {
  // The port in the address stays 0, which makes bind pick an unused one; getsockname then tells
  // which. The socket never listens and is closed before the number is returned, so the program
  // can bind it.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// A bare TCP client for requests that curl can't make, such as unfinished ones or streams nobody
// reads. It owns its socket and closes it in the destructor, so it must not be copied: two owners
// would close the same number. After a failed connect, fd is -1.
struct Peer {
  int fd = -1;
  // Everything read so far, never cleared. A text split over two reads is still found, and so is
  // one that arrived during an earlier wait.
  std::string received;
  explicit Peer(int port) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      fd = -1;
    }
  }
  ~Peer() {
    if (fd >= 0) close(fd);
  }
  // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE and
  // end the whole test program. The result is dropped because a lost request shows up later as a
  // missing answer.
  void Send(const std::string& text) const { (void)!send(fd, text.data(), text.size(), MSG_NOSIGNAL); }
  // Reads until `text` came or the connection ended.
  bool WaitFor(const std::string& text, int ms = 5000) {
    // Each round takes whatever has arrived without blocking, then searches all of it. poll
    // ignores a negative fd and returns 0, so a peer that never connected just finds nothing.
    return test::WaitFor([&] {
      pollfd p{fd, POLLIN, 0};
      while (poll(&p, 1, 0) > 0) {
        char buffer[4096];
        const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0) break;
        received.append(buffer, static_cast<size_t>(got));
      }
      return received.find(text) != std::string::npos;
    }, ms);
  }
};

// Each test gets its own X server, settings directory and port. The program is a local of the test
// body, so it is destroyed before the desktop it runs on.
class WebViewE2e : public ::testing::Test {
 protected:
  Desktop desktop;
  test::TempDir config;
  int port = FreePort();
  // The settings must be on disk before the program starts, since they turn on the web view and
  // give it the port. The program finds them through VELTRANO_CONFIG_DIR.
  std::unique_ptr<RunningApp> Start() {
    test::WriteTextFile(config.File("settings.json"), "{\"webView\": true, \"webViewPort\": " + std::to_string(port) + "}\n");
    return std::make_unique<RunningApp>(desktop, std::vector<std::string>{"VELTRANO_CONFIG_DIR=" + config.path});
  }
  // Discards the body and prints just the status code, so `out` can be compared with "200"
  // directly. The time limit keeps a server that never answers from hanging the test.
  test::ProcessResult Curl(std::vector<std::string> args) const {
    std::vector<std::string> argv = {"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "10"};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::RunProcess(argv);
  }
  std::string Url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

TEST_F(WebViewE2e, AnswersOnlyWhatItShouldAndStaysResponsive) {
  ASSERT_TRUE(desktop.Ready());
  auto app = Start();
  ASSERT_TRUE(app->started) << app->Output();
  ASSERT_TRUE(app->WaitTrace("web view: serving http://127.0.0.1:" + std::to_string(port) + "/\n")) << app->Trace();
  const struct {
    std::vector<std::string> args;
    const char* status;
  } rows[] = {
      {{Url()}, "200"},
      {{"http://localhost:" + std::to_string(port) + "/?layout=classroom"}, "200"},
      {{"-H", "Host: chords.example.com:" + std::to_string(port), Url()}, "421"},  // a name pointed at 127.0.0.1
      {{"-H", "Host: 127.0.0.1:80", Url()}, "421"},
      {{"-X", "POST", "-d", "x=1", Url()}, "405"},
      {{Url("/settings.json")}, "404"},
      {{"-H", "X-Pad: " + std::string(6000, 'a'), Url()}, "431"},
  };
  for (const auto& row : rows) EXPECT_EQ(Curl(row.args).out, row.status) << row.args.back();
  const test::ProcessResult page = test::RunProcess({"curl", "-s", "-i", "--max-time", "10", Url()});
  EXPECT_NE(page.out.find("<title>Veltrano chord</title>"), std::string::npos);
  EXPECT_EQ(page.out.find("Access-Control-Allow-Origin"), std::string::npos);

  // A stream, a stream that never reads, one that goes away, a request that never ends,
  // and more connections than the server takes: the window plays on.
  Peer stream(port), stalled(port), leaving(port), unfinished(port);
  const std::string events = "GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  stream.Send(events);
  stalled.Send(events);
  leaving.Send(events);
  unfinished.Send("GET / HTTP/1.1\r\n");
  ASSERT_TRUE(stream.WaitFor("\"symbol\":\"\""));
  ASSERT_TRUE(leaving.WaitFor("retry: 1000"));
  close(leaving.fd);
  leaving.fd = -1;
  // What any program on the machine can do: 64 heads that never end and 64 streams that
  // never read. Real requests and a new stream still get through.
  std::vector<std::unique_ptr<Peer>> crowd;
  for (int i = 0; i < 128; ++i) {
    crowd.push_back(std::make_unique<Peer>(port));
    crowd.back()->Send(i % 2 ? events : std::string("GET / HTTP/1.1\r\nHost: 127"));
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Curl({Url()}).out, "200");
  Peer late(port);
  late.Send(events);
  EXPECT_TRUE(late.WaitFor("retry: 1000"));
  crowd.clear();
  EXPECT_TRUE(unfinished.WaitFor("HTTP/1.1 408 ", 10000));

  ASSERT_TRUE(app->ShowTyping());
  desktop.X({"xdotool", "keydown", "a", "keydown", "d", "keydown", "g"});
  ASSERT_TRUE(app->WaitRender("notes=3 60 64 67\r\n"));
  EXPECT_TRUE(stream.WaitFor("\"symbol\":\"Cmaj\""));
  EXPECT_TRUE(stream.WaitFor("\"keys\":[60,64,67]"));
  desktop.X({"xdotool", "keyup", "a", "keyup", "d", "keyup", "g"});
  ASSERT_TRUE(app->WaitNotes("notes=0", 5000));
  EXPECT_TRUE(stream.WaitFor("\"keys\":[]"));

  // The program ends at once with browsers connected.
  app->Key("alt+F4");
  EXPECT_EQ(app->Exit(10000), 0) << app->Output();
}

TEST_F(WebViewE2e, APortInUseIsSaidAndTheRestGoesOn) {
  ASSERT_TRUE(desktop.Ready());
  // The socket takes the port and listens before the program starts, so the program's own attempt
  // to serve there fails.
  const int holder = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  auto app = Start();
  ASSERT_TRUE(app->started) << app->Output();
  EXPECT_TRUE(app->WaitTrace("web view: port " + std::to_string(port) + " is in use by another program")) << app->Trace();
  ASSERT_TRUE(app->ShowTyping());
  desktop.X({"xdotool", "keydown", "a"});
  // The window must still take notes and paint although the web view could not start.
  EXPECT_TRUE(app->WaitRender("notes=1 60\r\n"));
  desktop.X({"xdotool", "keyup", "a"});
  close(holder);
}

// A real browser: a late one gets the chord sounding now at once, then each new chord;
// the page's background is transparent.
TEST_F(WebViewE2e, ThePageInABrowser) {
  ASSERT_TRUE(desktop.Ready());
  auto app = Start();
  ASSERT_TRUE(app->started) << app->Output();
  ASSERT_TRUE(app->WaitTrace("web view: serving"));
  ASSERT_TRUE(app->ShowTyping());
  // The chord is held before the browser starts, so the page can only learn it from what the
  // server sends to a newcomer.
  desktop.X({"xdotool", "keydown", "a", "keydown", "d", "keydown", "g"});
  ASSERT_TRUE(app->WaitRender("notes=3 60 64 67\r\n"));
  const std::string shot = app->dir.File("page.png"), log = app->dir.File("browser.txt");
  const int browser = test::Spawn({"/usr/bin/python3", VELTRANO_SOURCE_DIR "/tests/e2e/browser_page.py", Url("/?parts=symbol,notes,keyboard"),
                                   shot, "Cmaj", "Am/C"},
                                  {}, log);
  // The keys may change only after the page has shown the first chord; otherwise Cmaj could be
  // gone before the browser saw it.
  ASSERT_TRUE(test::WaitFor([&] { return test::ReadFile(log).find("have Cmaj") != std::string::npos; }, 30000))
      << test::ReadFile(log);
  // C E G to C E A: the page follows.
  desktop.X({"xdotool", "keyup", "g", "keydown", "h"});
  EXPECT_EQ(test::WaitExit(browser, 60000), 0) << test::ReadFile(log);
  // g was released above, so a, d and h are the keys still down.
  desktop.X({"xdotool", "keyup", "a", "keyup", "d", "keyup", "h"});
  test::Png png(shot);
  ASSERT_TRUE(png);
  EXPECT_EQ(png.At(2, 2) >> 24, 0u);  // transparent where nothing is drawn
  // Samples every second pixel of a 400 by 200 area, 20000 in all, and counts those more than half
  // opaque. Over 100 of them is enough to show that something was drawn, without depending on
  // fonts.
  int ink = 0;
  for (int y = 0; y < 200; y += 2)
    for (int x = 0; x < 400; x += 2) ink += (png.At(x, y) >> 24) > 0x80;
  EXPECT_GT(ink, 100);  // the symbol and the chips
}

// The program's page when its stream fails (a server busy or gone answers 503, which a
// browser takes as final): it opens a new stream by itself and says so in the classroom
// layout, never on the overlay.
TEST_F(WebViewE2e, ThePageReconnectsWhateverTheAnswer) {
  ASSERT_TRUE(desktop.Ready());
  auto app = Start();
  ASSERT_TRUE(app->started) << app->Output();
  ASSERT_TRUE(app->WaitTrace("web view: serving"));
  const std::string page = app->dir.File("page.html");
  ASSERT_EQ(test::RunProcess({"curl", "-s", "--max-time", "10", "-o", page, Url()}).exitCode, 0);
  for (const char* layout : {"classroom", "overlay"}) {
    const test::ProcessResult run =
        test::RunProcess({"/usr/bin/python3", VELTRANO_SOURCE_DIR "/tests/e2e/page_reconnect.py", page, layout});
    EXPECT_EQ(run.exitCode, 0) << layout << "\n" << run.out << run.err;
  }
}

}  // namespace
}  // namespace veltrano
