// Latency of the JACK input path: a sender client writes one note-on per period and
// notes the time; the program's JACK backend (its bridge process, then the supervisor
// thread) hands each message to its callback, which notes the arrival. Prints the median
// and the 99th percentile.
// Needs a running JACK server (JACK_DEFAULT_SERVER); see bench/measure_midi_latency.sh.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/daw_port.h"
#include "platform/linux/midi_jack.h"
#include "platform/midi.h"

namespace {

using Clock = std::chrono::steady_clock;
// Sizes both time arrays, so Process and Arrived check their index against it before writing.
constexpr int kSamples = 400;

jack_port_t* gOut = nullptr;
std::atomic<int> gSent{0};
std::atomic<bool> gArmed{false};
Clock::time_point gSentAt[kSamples];
// Slot n is filled before gArrived rises to n + 1, so main reads only slots that are complete.
Clock::time_point gArrivedAt[kSamples];
std::atomic<int> gArrived{0};

constexpr int kFlood = 100000;
std::atomic<bool> gFlooding{false};
std::atomic<int> gFloodSent{0};
std::atomic<int> gFloodArrived{0};

// JACK calls this once per period on its own thread, so it shares only atomics and the time slots
// with the rest. It is idle until armed, then sends single timed notes, and sends bursts once the
// flood is on.
int Process(jack_nframes_t frames, void*) {
  void* buffer = jack_port_get_buffer(gOut, frames);
  // JACK needs the output buffer cleared in every period, also in those that send nothing.
  jack_midi_clear_buffer(buffer);
  if (gFlooding.load()) {
    for (int i = 0; i < 64 && gFloodSent.load() < kFlood; ++i) {
      const int n = gFloodSent.load();
      // Even counts are note-ons and odd ones the matching note-offs: 0 and 1 are note 0 on and
      // off, 2 and 3 are note 1.
      const unsigned char note[3] = {static_cast<unsigned char>(n % 2 ? 0x80 : 0x90), static_cast<unsigned char>(n / 2 % 128), 100};
      // A refused write leaves gFloodSent as it was, so the same message is tried again in the
      // next period.
      if (jack_midi_event_write(buffer, static_cast<jack_nframes_t>(i), note, 3) != 0) break;
      gFloodSent.store(n + 1);
    }
    return 0;
  }
  if (!gArmed.load()) return 0;
  const int n = gSent.load();
  if (n >= kSamples || gArrived.load() < n) return 0;  // one message in flight at a time
  const unsigned char note[3] = {0x90, static_cast<unsigned char>(n % 128), 100};
  // Taken before the write, so the measured time includes the rest of the JACK period as well as
  // the backend.
  gSentAt[n] = Clock::now();
  jack_midi_event_write(buffer, 0, note, 3);
  gSent.store(n + 1);
  return 0;
}

// Counts flood messages without timing them. Otherwise the arrival number is the slot, which
// matches the send slot because the next note waits for this one.
void Arrived(platform::MidiHandle, std::uint32_t, void*) {
  if (gFlooding.load()) {
    gFloodArrived.fetch_add(1);
    return;
  }
  const int n = gArrived.load();
  if (n < kSamples) gArrivedAt[n] = Clock::now();
  gArrived.store(n + 1);
}

}  // namespace

int main() {
  setenv("VELTRANO_MIDI", "jack", 1);
  jack_status_t status;
  // With JackNoStartServer the call fails when no server is running instead of starting one.
  jack_client_t* sender = jack_client_open("latency-sender", JackNoStartServer, &status);
  if (sender == nullptr) {
    std::fprintf(stderr, "no JACK server\n");
    return 1;
  }
  // The port must exist before the client is activated, because Process uses gOut from its first
  // call.
  gOut = jack_port_register(sender, "probe", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  jack_set_process_callback(sender, Process, nullptr);
  jack_activate(sender);
  platform::jack::SetBridgeProgram(VELTRANO_BINARY);
  platform::SelectSystemMidi();
  int probe = -1;
  const int count = platform::MidiInCount();
  for (int i = 0; i < count; ++i) {
    std::string name;
    // The search does not stop at a match, so the last port named probe is taken; -1 means none
    // was found.
    if (platform::MidiInName(i, name) && name == "probe") probe = i;
  }
  platform::MidiHandle handle = 0;
  if (probe < 0 || platform::MidiInOpen(probe, Arrived, nullptr, handle) != platform::MidiOpenResult::Opened) {
    std::fprintf(stderr, "cannot open the probe port\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  gArmed.store(true);
  // Waits at most about 10 seconds. A lost note stops the sending, and the figures then come from
  // the samples that did arrive.
  for (int i = 0; i < 1000 && gArrived.load() < kSamples; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<double> micros;
  for (int i = 0; i < std::min(gArrived.load(), kSamples); ++i)
    micros.push_back(std::chrono::duration<double, std::micro>(gArrivedAt[i] - gSentAt[i]).count());
  std::sort(micros.begin(), micros.end());
  if (micros.empty()) return 1;
  // The values are sorted, so the percentiles are plain indexes: with 400 samples, 200 and 400 *
  // 99 / 100 = 396.
  std::printf("JACK note-on to the backend's callback: median %.0f us, 99th percentile %.0f us (%zu samples, period %u frames at %u Hz)\n",
              micros[micros.size() / 2], micros[micros.size() * 99 / 100], micros.size(), jack_get_buffer_size(sender),
              jack_get_sample_rate(sender));
  // A flood: 100,000 messages as fast as JACK carries them (64 per period); count them.
  gFlooding.store(true);
  const auto floodStart = Clock::now();
  // Gives the flood up to about 30 seconds; the pause after it lets late messages still be counted
  // before the loss is worked out.
  for (int i = 0; i < 3000 && gFloodArrived.load() < kFlood; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::printf("flood: %d sent, %d arrived, %d lost, in %.1f s\n", gFloodSent.load(), gFloodArrived.load(),
              gFloodSent.load() - gFloodArrived.load(),
              std::chrono::duration<double>(Clock::now() - floodStart).count());
  jack_client_close(sender);
  return 0;
}
