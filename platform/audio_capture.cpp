// The sound input backend in use, and the no-input backend.
#include "platform/audio_capture.h"

#include <atomic>

namespace platform {
namespace {

bool NoneList(std::vector<std::string>& names) {
  names.clear();
  return false;
}
bool NoneOpen(const std::string&, AudioCaptureCallback, void*, double&, AudioCaptureHandle&) { return false; }
void NoneClose(AudioCaptureHandle) {}

const AudioCaptureBackend kNoCapture = {"none", NoneList, NoneOpen, NoneClose};
std::atomic<const AudioCaptureBackend*> gCapture{&kNoCapture};

}  // namespace

void SetAudioCaptureBackend(const AudioCaptureBackend* backend) { gCapture.store(backend ? backend : &kNoCapture); }
const AudioCaptureBackend& AudioCapture() { return *gCapture.load(); }

}  // namespace platform
