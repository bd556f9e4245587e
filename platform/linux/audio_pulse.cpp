// Sound inputs on Linux through PulseAudio (PipeWire's pulse server too), or JACK's ports
// when JACK is the MIDI facility (midi_jack.cpp, through the bridge). The sources are
// listed by their descriptions with the asynchronous API, and one is captured with the
// simple API on a thread of its own, as mono 32-bit float at 48 kHz in 256-frame reads.
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "platform/audio_capture.h"
#include "platform/linux/midi_jack.h"

namespace platform {
namespace {

constexpr double kRate = 48000;
constexpr int kFrames = 256;

std::mutex gNamesLock;
std::map<std::string, std::string> gSourceNames;  // description -> source name

// Runs `loop` until `done` or the time is up.
bool RunUntil(pa_mainloop* loop, const std::function<bool()>& done, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (pa_mainloop_prepare(loop, 50000) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0) return false;
  }
  return true;
}

struct Listing {
  bool done = false;
  std::vector<std::pair<std::string, std::string>> sources;
};

void SourceInfo(pa_context*, const pa_source_info* info, int eol, void* user) {
  Listing& listing = *static_cast<Listing*>(user);
  if (eol != 0 || info == nullptr) {
    listing.done = true;
    return;
  }
  listing.sources.push_back({info->description ? info->description : info->name, info->name});
}

bool PulseList(std::vector<std::string>& names) {
  names.clear();
  pa_mainloop* loop = pa_mainloop_new();
  if (loop == nullptr) return false;
  pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Veltrano");
  bool ok = false;
  if (context != nullptr && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    auto settled = [&] {
      const pa_context_state_t s = pa_context_get_state(context);
      return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    };
    if (RunUntil(loop, settled, 2000) && pa_context_get_state(context) == PA_CONTEXT_READY) {
      Listing listing;
      if (pa_operation* op = pa_context_get_source_info_list(context, SourceInfo, &listing)) {
        ok = RunUntil(loop, [&] { return listing.done; }, 2000);
        pa_operation_unref(op);
      }
      if (ok) {
        std::lock_guard<std::mutex> lock(gNamesLock);
        for (const auto& [description, name] : listing.sources) {
          names.push_back(description);
          gSourceNames[description] = name;
        }
      }
    }
    pa_context_disconnect(context);
  }
  if (context != nullptr) pa_context_unref(context);
  pa_mainloop_free(loop);
  return ok;
}

struct Stream {
  pa_simple* simple = nullptr;
  std::thread thread;
  std::atomic<bool> stop{false};
  AudioCaptureCallback callback = nullptr;
  void* user = nullptr;
};

void Capture(Stream* stream) {
  float block[kFrames];
  while (!stream->stop.load()) {
    int error = 0;
    if (pa_simple_read(stream->simple, block, sizeof block, &error) < 0) {
      stream->callback(nullptr, 0, stream->user);  // the source or the server went away
      return;
    }
    stream->callback(block, kFrames, stream->user);
  }
}

bool PulseOpen(const std::string& description, AudioCaptureCallback callback, void* user, double& sampleRate,
               AudioCaptureHandle& handle) {
  std::string source = description;
  {
    std::lock_guard<std::mutex> lock(gNamesLock);
    if (const auto it = gSourceNames.find(description); it != gSourceNames.end()) source = it->second;
  }
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(kRate), 1};
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.fragsize = kFrames * sizeof(float);
  int error = 0;
  pa_simple* simple = pa_simple_new(nullptr, "Veltrano", PA_STREAM_RECORD, source.c_str(), "Chord input", &spec, nullptr,
                                    &attributes, &error);
  if (simple == nullptr) return false;
  auto* stream = new Stream;
  stream->simple = simple;
  stream->callback = callback;
  stream->user = user;
  stream->thread = std::thread(Capture, stream);
  sampleRate = kRate;
  handle = reinterpret_cast<AudioCaptureHandle>(stream);
  return true;
}

void PulseClose(AudioCaptureHandle handle) {
  auto* stream = reinterpret_cast<Stream*>(handle);
  if (stream == nullptr) return;
  stream->stop.store(true);
  if (stream->thread.joinable()) stream->thread.join();
  pa_simple_free(stream->simple);
  delete stream;
}

const AudioCaptureBackend kPulse = {"pulse", PulseList, PulseOpen, PulseClose};

}  // namespace

// With JACK as the MIDI facility the sound inputs are JACK's ports too (JACK and a
// PulseAudio server often run together, but a JACK user means JACK's ports).
void SelectSystemAudioCapture() {
  const char* choice = std::getenv("VELTRANO_AUDIO");
  const std::string wanted = choice ? choice : "";
  if (wanted == "none") SetAudioCaptureBackend(nullptr);
  else if (wanted == "jack" || (wanted != "pulse" && jack::IsTheMidiFacility())) SetAudioCaptureBackend(&jack::SoundInputs());
  else SetAudioCaptureBackend(&kPulse);
}

}  // namespace platform
