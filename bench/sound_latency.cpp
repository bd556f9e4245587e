// Latency of the built-in sound on JACK: from a key event of the typing keyboard (sent with
// XTest to the running program) to the first non-silent sample at the program's port
// "Veltrano:Sound L", as a client of the bench's own sees it. Prints the median, the 90th
// percentile and the worst, with the server's period.
// Needs the program running with "sound" and the virtual keyboard on, a JACK server and
// the program's display; see bench/measure_sound_latency.sh.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTrials = 60;
constexpr float kSilent = 1e-4f;

jack_port_t* gIn = nullptr;
std::atomic<bool> gArmed{false};
std::atomic<bool> gHeard{false};
std::atomic<std::int64_t> gHeardAt{0};   // steady-clock nanoseconds of the period that had sound
std::atomic<int> gQuietPeriods{0};       // periods of silence in a row

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

int Process(jack_nframes_t frames, void*) {
  const std::int64_t at = Now();  // the period's samples leave the port now
  const auto* samples = static_cast<const float*>(jack_port_get_buffer(gIn, frames));
  bool sound = false;
  for (jack_nframes_t i = 0; i < frames && !sound; ++i) sound = std::fabs(samples[i]) > kSilent;
  gQuietPeriods.store(sound ? 0 : gQuietPeriods.load() + 1);
  if (sound && gArmed.load() && !gHeard.load()) {
    gHeardAt.store(at);
    gHeard.store(true);
  }
  return 0;
}

bool WaitUntil(const std::atomic<bool>& flag, int ms) {
  for (int i = 0; i < ms && !flag.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return flag.load();
}

}  // namespace

int main() {
  jack_status_t status;
  jack_client_t* client = jack_client_open("sound-latency", JackNoStartServer, &status);
  Display* display = XOpenDisplay(nullptr);
  if (client == nullptr || display == nullptr) {
    std::fprintf(stderr, "needs a JACK server (JACK_DEFAULT_SERVER) and a display (DISPLAY)\n");
    return 1;
  }
  gIn = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  jack_set_process_callback(client, Process, nullptr);
  jack_activate(client);
  if (jack_connect(client, "Veltrano:Sound L", jack_port_name(gIn)) != 0) {
    std::fprintf(stderr, "no port Veltrano:Sound L: is the program running with its sound on?\n");
    return 1;
  }
  const KeyCode key = XKeysymToKeycode(display, XK_a);  // middle C on the typing keyboard
  std::vector<double> micros;
  for (int trial = 0; trial < kTrials; ++trial) {
    // Each trial starts from silence (the piano's release has died away).
    for (int i = 0; i < 5000 && gQuietPeriods.load() < 20; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(Now() % 7)));  // anywhere in a period
    gHeard.store(false);
    gArmed.store(true);
    const std::int64_t sent = Now();
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XFlush(display);
    const bool heard = WaitUntil(gHeard, 2000);
    gArmed.store(false);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XFlush(display);
    if (heard) micros.push_back(static_cast<double>(gHeardAt.load() - sent) / 1000.0);
  }
  if (micros.empty()) {
    std::fprintf(stderr, "no sound came\n");
    return 1;
  }
  std::sort(micros.begin(), micros.end());
  const double period = 1e6 * jack_get_buffer_size(client) / jack_get_sample_rate(client);
  std::printf("key event to sound at the port: median %.2f ms, 90th percentile %.2f ms, worst %.2f ms "
              "(%zu of %d trials; period %.2f ms = %u frames at %u Hz; goal: a period + 5 ms = %.2f ms)\n",
              micros[micros.size() / 2] / 1000, micros[micros.size() * 9 / 10] / 1000, micros.back() / 1000,
              micros.size(), kTrials, period / 1000, jack_get_buffer_size(client), jack_get_sample_rate(client),
              period / 1000 + 5);
  jack_client_close(client);
  XCloseDisplay(display);
  return 0;
}
