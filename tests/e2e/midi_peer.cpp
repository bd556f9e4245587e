// A JACK client for the tests: registers MIDI output ports with chosen names and runs a
// script of commands from a file, one per line:
//   port NAME | unregister NAME | connect A B | disconnect A B | wait PORT | sleep MS |
//   send NAME B1 [B2 [B3]] (hex bytes) | flood NAME COUNT | linked NAME | await FILE | hold
//   batch NAME FRAME B1 [B2 ...] (up to 32 bytes at that frame of the next cycle, with every
//   other batch line up to `go`) | go | listen NAME FILE (an input port whose events are
//   written to FILE, a line each: "FRAME B1 B2 ..." in hex, with "cycle" between cycles
//   that had any) | meter NAME FILE (an audio input port whose loudest sample since the last
//   line is written to FILE every 20 ms, a line each) | repeat MS FILE, lines, end (the
//   lines again every MS until FILE exists, up to 60 s: what goes on until the test has
//   seen it arrive) | tone NAME NOTE... (an audio output port sounding those MIDI notes
//   together, each with harmonics, struck again every two seconds; `tone NAME` alone: silence)
// Usage: midi_peer CLIENT SCRIPT
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Event {
  int port;
  unsigned char bytes[32];
  int size;
  unsigned frame;
};

jack_client_t* gClient = nullptr;
constexpr int kPorts = 80;
std::atomic<jack_port_t*> gPorts[kPorts];
std::map<std::string, int> gIndex;
jack_ringbuffer_t* gRing = nullptr;
std::atomic<jack_port_t*> gListenPort{nullptr};
jack_ringbuffer_t* gHeard = nullptr;  // Event records of what the listening port got
std::atomic<jack_port_t*> gMeterPort{nullptr};
std::atomic<float> gPeak{0};  // the loudest sample the meter heard since it was last read
// The tone: its port, and the notes' frequencies (0: none), set before the port is stored.
std::atomic<jack_port_t*> gTonePort{nullptr};
std::atomic<double> gToneHz[6];
double gTonePhase[6] = {};
std::uint64_t gToneFrame = 0;

int Process(jack_nframes_t frames, void*) {
  void* buffers[kPorts] = {};
  for (int i = 0; i < kPorts; ++i)
    if (jack_port_t* p = gPorts[i].load()) {
      buffers[i] = jack_port_get_buffer(p, frames);
      jack_midi_clear_buffer(buffers[i]);
    }
  Event e;
  int written = 0;
  while (written < 64 && jack_ringbuffer_read_space(gRing) >= sizeof e) {
    jack_ringbuffer_peek(gRing, reinterpret_cast<char*>(&e), sizeof e);
    if (buffers[e.port] == nullptr) {
      jack_ringbuffer_read_advance(gRing, sizeof e);
      continue;
    }
    const jack_nframes_t at = e.frame < frames ? e.frame : frames - 1;
    if (jack_midi_event_write(buffers[e.port], at, e.bytes, static_cast<size_t>(e.size)) != 0) break;
    jack_ringbuffer_read_advance(gRing, sizeof e);
    ++written;
  }
  if (jack_port_t* listen = gListenPort.load()) {
    void* buffer = jack_port_get_buffer(listen, frames);
    const uint32_t count = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) != 0) continue;
      Event heard{0, {}, static_cast<int>(event.size < 32 ? event.size : 32), event.time};
      std::memcpy(heard.bytes, event.buffer, static_cast<size_t>(heard.size));
      if (jack_ringbuffer_write_space(gHeard) >= sizeof heard)
        jack_ringbuffer_write(gHeard, reinterpret_cast<const char*>(&heard), sizeof heard);
    }
    if (count > 0 && jack_ringbuffer_write_space(gHeard) >= sizeof(Event)) {
      const Event mark{-1, {}, 0, 0};  // the end of a cycle
      jack_ringbuffer_write(gHeard, reinterpret_cast<const char*>(&mark), sizeof mark);
    }
  }
  if (jack_port_t* tone = gTonePort.load()) {
    auto* out = static_cast<float*>(jack_port_get_buffer(tone, frames));
    const double rate = jack_get_sample_rate(gClient);
    for (jack_nframes_t i = 0; i < frames; ++i, ++gToneFrame) {
      const double t = static_cast<double>(gToneFrame % static_cast<std::uint64_t>(2 * rate)) / rate;
      double v = 0;
      for (int n = 0; n < 6; ++n) {
        const double hz = gToneHz[n].load(std::memory_order_relaxed);
        if (hz <= 0) continue;
        gTonePhase[n] += 2 * 3.141592653589793 * hz / rate;
        for (int h = 1; h <= 6; ++h) v += std::pow(0.6, h - 1) * std::sin(h * gTonePhase[n]);
      }
      out[i] = static_cast<float>(0.08 * v * std::exp(-1.5 * t));
    }
  }
  if (jack_port_t* meter = gMeterPort.load()) {
    const auto* samples = static_cast<const float*>(jack_port_get_buffer(meter, frames));
    float peak = 0;
    for (jack_nframes_t i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(samples[i]));
    float was = gPeak.load();
    while (peak > was && !gPeak.compare_exchange_weak(was, peak)) {
    }
  }
  return 0;
}

void Measure(std::string path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return;
  while (true) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::fprintf(file, "%.6f\n", static_cast<double>(gPeak.exchange(0)));
    std::fflush(file);
  }
}

// Writes what the listening port heard to `path` until the program ends.
void Record(std::string path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return;
  Event e;
  while (true) {
    while (jack_ringbuffer_read_space(gHeard) >= sizeof e) {
      jack_ringbuffer_read(gHeard, reinterpret_cast<char*>(&e), sizeof e);
      if (e.port < 0) {
        std::fputs("cycle\n", file);
        continue;
      }
      std::fprintf(file, "%u", e.frame);
      for (int i = 0; i < e.size; ++i) std::fprintf(file, " %02x", e.bytes[i]);
      std::fputc('\n', file);
    }
    std::fflush(file);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Queue(const Event& e) {
  while (jack_ringbuffer_write_space(gRing) < sizeof e) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  jack_ringbuffer_write(gRing, reinterpret_cast<const char*>(&e), sizeof e);
}

std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in >> std::ws, rest);
  return rest;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  jack_status_t status;
  gClient = jack_client_open(argv[1], JackNoStartServer, &status);
  if (gClient == nullptr) return 3;
  gRing = jack_ringbuffer_create(1 << 22);
  gHeard = jack_ringbuffer_create(1 << 22);
  std::vector<Event> batch;
  jack_set_process_callback(gClient, Process, nullptr);
  jack_activate(gClient);
  std::ifstream script(argv[2]);
  int next = 0;
  std::function<void(const std::string&)> run = [&](const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "port") {
      const std::string name = Rest(in);
      if (next == kPorts) return;
      gIndex[name] = next;
      gPorts[next++].store(jack_port_register(gClient, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0));
    } else if (command == "repeat") {
      int ms = 0;
      in >> ms;
      const std::string until = Rest(in);
      std::vector<std::string> lines;
      std::string inner;
      while (std::getline(script, inner) && inner != "end") lines.push_back(inner);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (access(until.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline) {
        for (const std::string& each : lines) run(each);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      }
    } else if (command == "unregister") {
      const std::string name = Rest(in);
      jack_port_t* tone = gTonePort.load();
      if (tone != nullptr && name == jack_port_short_name(tone)) {
        gTonePort.store(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // no cycle uses it any more
        jack_port_unregister(gClient, tone);
        return;
      }
      const int i = gIndex[name];
      jack_port_t* p = gPorts[i].exchange(nullptr);
      if (p) jack_port_unregister(gClient, p);
    } else if (command == "connect" || command == "disconnect") {
      std::string rest = Rest(in);
      const size_t bar = rest.find('|');  // "A|B": names may hold spaces
      const std::string a = rest.substr(0, bar), b = rest.substr(bar + 1);
      if (command == "connect") jack_connect(gClient, a.c_str(), b.c_str());
      else jack_disconnect(gClient, a.c_str(), b.c_str());
    } else if (command == "wait") {
      const std::string name = Rest(in);
      for (int i = 0; i < 500 && jack_port_by_name(gClient, name.c_str()) == nullptr; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else if (command == "linked") {
      // Waits until one of our ports is connected to something (up to 20 s).
      jack_port_t* port = gPorts[gIndex[Rest(in)]].load();
      for (int i = 0; i < 2000 && port != nullptr && jack_port_connected(port) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else if (command == "await") {
      // Waits until FILE exists (up to 20 s): the test says when to go on.
      const std::string path = Rest(in);
      for (int i = 0; i < 2000 && access(path.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else if (command == "sleep") {
      int ms = 0;
      in >> ms;
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    } else if (command == "send") {
      std::string name;
      in >> std::quoted(name);
      Event e{gIndex[name], {0, 0, 0}, 0, 0};
      unsigned value;
      while (e.size < 3 && in >> std::hex >> value) e.bytes[e.size++] = static_cast<unsigned char>(value);
      Queue(e);
    } else if (command == "batch") {
      std::string name;
      Event e{0, {}, 0, 0};
      in >> std::quoted(name) >> std::dec >> e.frame;
      e.port = gIndex[name];
      unsigned value;
      while (e.size < 32 && in >> std::hex >> value) e.bytes[e.size++] = static_cast<unsigned char>(value);
      batch.push_back(e);
    } else if (command == "go") {
      // One write: the process callback sees all of the batch or none of it.
      while (jack_ringbuffer_write_space(gRing) < batch.size() * sizeof(Event))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      jack_ringbuffer_write(gRing, reinterpret_cast<const char*>(batch.data()), batch.size() * sizeof(Event));
      batch.clear();
    } else if (command == "listen") {
      std::string name, path;
      in >> std::quoted(name) >> std::quoted(path);
      gListenPort.store(jack_port_register(gClient, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0));
      std::thread(Record, path).detach();
    } else if (command == "tone") {
      std::string name;
      in >> std::quoted(name);
      int note = 0, n = 0;
      for (auto& hz : gToneHz) hz.store(0);
      while (n < 6 && in >> note) gToneHz[n++].store(440.0 * std::pow(2.0, (note - 69) / 12.0));
      if (gTonePort.load() == nullptr)
        gTonePort.store(jack_port_register(gClient, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
    } else if (command == "meter") {
      std::string name, path;
      in >> std::quoted(name) >> std::quoted(path);
      gMeterPort.store(jack_port_register(gClient, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
      std::thread(Measure, path).detach();
    } else if (command == "flood") {
      std::string name;
      int count = 0;
      in >> std::quoted(name) >> count;
      for (int i = 0; i < count; ++i) {
        const unsigned char note = static_cast<unsigned char>(36 + i % 48);
        Queue({gIndex[name], {0x90, note, 100}, 3, 0});
        Queue({gIndex[name], {0x80, note, 0}, 3, 0});
      }
    } else if (command == "hold") {
      while (true) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  };
  for (std::string line; std::getline(script, line);) run(line);
  // Let the last events go out before leaving.
  while (jack_ringbuffer_read_space(gRing) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  jack_client_close(gClient);
  return 0;
}
