// Dispatch of the sound calls to the chosen backend, one call at a time, and the silent
// backend.
#include "platform/sound.h"

#include <mutex>

namespace platform {
namespace {

bool SilentOpen(const SoundSetup&, std::string& why, std::string&) {
  why = "this system has no built-in sound";
  return false;
}
void SilentSend(std::uint32_t) {}
void SilentClose() {}

const SoundBackend kSilent = {"none", SilentOpen, SilentSend, SilentClose};
std::mutex gLock;
const SoundBackend* gBackend = &kSilent;
bool gOpen = false;

}  // namespace

void SetSoundBackend(const SoundBackend* backend) {
  std::lock_guard<std::mutex> hold(gLock);
  if (gOpen) gBackend->close();
  gOpen = false;
  gBackend = backend != nullptr ? backend : &kSilent;
}

bool OpenSound(const SoundSetup& setup, std::string& why, std::string& what) {
  std::lock_guard<std::mutex> hold(gLock);
  if (gOpen) gBackend->close();
  gOpen = gBackend->open(setup, why, what);
  return gOpen;
}

void SendSound(std::uint32_t message) {
  std::lock_guard<std::mutex> hold(gLock);
  if (gOpen) gBackend->send(message);
}

void CloseSound() {
  std::lock_guard<std::mutex> hold(gLock);
  if (gOpen) gBackend->close();
  gOpen = false;
}

}  // namespace platform
