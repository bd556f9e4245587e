// Sound inputs (microphones, line inputs, a sound server's monitors): a list of names and
// open/close of a stream that delivers mono float samples on a thread of the backend's.
// Backends are tables of functions, installed by SelectSystemAudioCapture; the no-input
// backend is always there (audio_capture.cpp, shared). Linux: PulseAudio (and PipeWire
// through it); Windows: WASAPI in shared mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Never 0.
using AudioCaptureHandle = std::uintptr_t;
// Called on the capture thread with each block of mono samples (full scale 1.0), and once
// with `count` 0 when the input has gone away (unplugged, the server ended): no call after.
using AudioCaptureCallback = void (*)(const float* samples, std::size_t count, void* user);

struct AudioCaptureBackend {
  const char* name;
  // The inputs there are now, by the names a user knows them by; false when the facility
  // cannot be asked (none is running).
  bool (*list)(std::vector<std::string>& names);
  // Opens the input of that name; `sampleRate` is the stream's. False when it cannot.
  bool (*open)(const std::string& name, AudioCaptureCallback callback, void* user, double& sampleRate,
               AudioCaptureHandle& handle);
  // Stops the stream: when it returns, the callback is not running and is never called again.
  void (*close)(AudioCaptureHandle handle);
  // Whether the stream still hears its input (null: it says so by a last callback instead).
  bool (*alive)(AudioCaptureHandle handle) = nullptr;
};

void SetAudioCaptureBackend(const AudioCaptureBackend* backend);  // null: the no-input backend
const AudioCaptureBackend& AudioCapture();
// The system's backend, chosen by VELTRANO_AUDIO ("none", or the backend's name) or the
// first that answers. Provided by each system's backend.
void SelectSystemAudioCapture();

}  // namespace platform
