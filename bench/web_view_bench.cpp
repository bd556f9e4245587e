// The web view's push: from Publish (which the window calls at the paint that shows a
// chord) until each connected browser has the event, with 1 and 50 streams; and what 50
// streams cost the program (the server thread's CPU time per chord, all of it while idle). The
// browsers are sockets of this benchmark reading the stream as EventSource does.
// Usage: web_view_bench [CHANGES]
#include <sys/resource.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/web_view.h"

namespace {

namespace net = platform::net;
using Clock = std::chrono::steady_clock;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The CPU time of the threads other than this one (the server's), from /proc.
double OtherThreadsCpuSeconds() {
  double seconds = 0;
  const long tick = sysconf(_SC_CLK_TCK);
  const std::string self = std::to_string(gettid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    if (entry.path().filename() == self) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    std::vector<std::string> values;
    while (fields >> field) values.push_back(field);
    if (values.size() > 12) seconds += (std::stod(values[11]) + std::stod(values[12])) / static_cast<double>(tick);
  }
  return seconds;
}

struct Browser {
  net::Socket socket = net::kNoSocket;
  std::string received;
  std::size_t seen = 0;  // how much of `received` was looked at
};

// Reads every browser until each has `marker`; the time the last one had it.
bool AllReceive(std::vector<Browser>& browsers, const std::string& marker, Clock::time_point& last) {
  std::vector<bool> done(browsers.size(), false);
  std::size_t left = browsers.size();
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  char buffer[8192];
  while (left > 0 && Clock::now() < deadline) {
    std::vector<net::PollEntry> entries;
    for (const Browser& b : browsers) entries.push_back({b.socket, true});
    net::Poll(entries, 100);
    for (std::size_t i = 0; i < browsers.size(); ++i) {
      if (done[i] || !entries[i].readable) continue;
      for (long got; (got = net::Receive(browsers[i].socket, buffer, sizeof buffer)) > 0;)
        browsers[i].received.append(buffer, static_cast<std::size_t>(got));
      if (browsers[i].received.find(marker, browsers[i].seen) != std::string::npos) {
        done[i] = true;
        --left;
        last = Clock::now();
        browsers[i].seen = browsers[i].received.size();
        browsers[i].received.clear();
        browsers[i].seen = 0;
      }
    }
  }
  return left == 0;
}

int Run(int streams, int changes) {
  veltrano::WebView view;
  std::string error;
  if (view.Start(0, error) != net::ListenResult::Listening) {
    std::fprintf(stderr, "web_view_bench: %s\n", error.c_str());
    return 1;
  }
  std::vector<Browser> browsers(static_cast<std::size_t>(streams));
  const std::string request = "GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(view.Port()) + "\r\n\r\n";
  for (Browser& b : browsers) {
    b.socket = net::ConnectLoopback(view.Port());
    net::Send(b.socket, request.data(), request.size());
  }
  Clock::time_point last;
  view.Publish("{\"symbol\":\"start\"}");
  if (!AllReceive(browsers, "start", last)) return 1;
  // Idle: the streams cost nothing between chords (a comment line every 15 s).
  const double idleCpu = CpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double idle = CpuSeconds() - idleCpu;
  // Chords as the window publishes them: a JSON of the size the page gets.
  std::vector<double> ms;
  const double cpuBefore = CpuSeconds(), serverBefore = OtherThreadsCpuSeconds();
  for (int i = 0; i < changes; ++i) {
    const std::string marker = "\"n\":" + std::to_string(i) + "}";
    const auto start = Clock::now();
    view.Publish("{\"symbol\":\"C\u266fm7\u266d5\",\"numeral\":\"vii\u00f87\",\"name\":\"Half-diminished 7th  Root position\","
                 "\"notes\":[{\"name\":\"C\u266f\",\"root\":true},{\"name\":\"E\",\"root\":false},{\"name\":\"G\",\"root\":false},"
                 "{\"name\":\"B\",\"root\":false}],\"keys\":[49,52,55,59],\"key\":\"D major\",\"dimmed\":false," + marker);
    if (!AllReceive(browsers, marker, last)) {
      std::fprintf(stderr, "web_view_bench: a browser missed chord %d\n", i);
      return 1;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(last - start).count());
  }
  const double cpu = CpuSeconds() - cpuBefore, server = OtherThreadsCpuSeconds() - serverBefore;
  std::sort(ms.begin(), ms.end());
  const auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))]; };
  std::printf("%2d streams: push to the last browser %.3f ms median, %.3f ms p99, %.3f ms worst; "
              "CPU a chord: %.1f us the server, %.1f us with the browsers; idle %.2f%% of a core\n",
              streams, at(0.5), at(0.99), ms.back(), server / changes * 1e6, cpu / changes * 1e6, idle * 100);
  for (Browser& b : browsers) net::Close(b.socket);
  view.Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int changes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
  for (int streams : {1, 50})
    if (Run(streams, changes) != 0) return 1;
  return 0;
}
