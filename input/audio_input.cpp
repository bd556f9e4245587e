// The sound inputs' MIDI table (audio_input.h). Each open input owns an analyzer and a
// follower made when it opens; its capture callback feeds them and sends the difference
// of the note set as note messages. The callback allocates nothing and takes no lock.
#include "input/audio_input.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "input/audio_notes.h"
#include "platform/audio_capture.h"
#include "platform/midi_bytes.h"

namespace veltrano {
namespace {

std::atomic<float> gGainDb{0.0f}, gGateDb{-50.0f}, gLevelDb{-120.0f};
std::atomic<int> gOpen{0};

struct AudioInput {
  std::string name;
  std::unique_ptr<AudioListener> listener;
  NoteMask sounding;
  platform::MidiShortCallback callback = nullptr;
  void* instance = nullptr;
  std::atomic<bool> running{false}, gone{false};
  platform::AudioCaptureHandle capture = 0;
  explicit AudioInput(std::string n) : name(std::move(n)) {}
};

std::mutex gListLock;
std::vector<std::string> gNames;  // the last listing, without the prefix
std::set<AudioInput*> gInputs;

platform::MidiHandle HandleOf(AudioInput* input) { return reinterpret_cast<platform::MidiHandle>(input); }

void Send(AudioInput& input, std::uint32_t message) {
  if (input.callback != nullptr) input.callback(HandleOf(&input), message, input.instance);
}

// Note-offs for every sounding note, then note-ons for the new ones.
void SendChange(AudioInput& input, const NoteMask& next) {
  using namespace platform::midi;
  for (int note : input.sounding.Notes())
    if (!next.Has(note)) Send(input, kNoteOff | static_cast<std::uint32_t>(note) << 8);
  for (int note : next.Notes())
    if (!input.sounding.Has(note)) Send(input, kNoteOn | static_cast<std::uint32_t>(note) << 8 | 100u << 16);
  input.sounding = next;
}

void Samples(const float* samples, std::size_t count, void* user) {
  AudioInput& input = *static_cast<AudioInput*>(user);
  if (count == 0) {  // the input went away: its notes end
    input.gone.store(true);
    if (input.running.load()) SendChange(input, {});
    return;
  }
  if (!input.running.load()) return;
  AudioListener& listener = *input.listener;
  listener.SetGainDb(gGainDb.load(std::memory_order_relaxed));
  listener.SetGateDb(gGateDb.load(std::memory_order_relaxed));
  listener.Feed(samples, count, [&input](const NoteMask& notes) { SendChange(input, notes); });
  gLevelDb.store(listener.LevelDb(), std::memory_order_relaxed);
}

int Count() {
  std::vector<std::string> names;
  platform::AudioCapture().list(names);
  std::lock_guard<std::mutex> lock(gListLock);
  gNames = names;
  return static_cast<int>(gNames.size());
}

bool DeviceName(int id, std::string& name) {
  std::lock_guard<std::mutex> lock(gListLock);
  if (id < 0 || id >= static_cast<int>(gNames.size())) return false;
  name = std::string(kAudioInputPrefix) + gNames[static_cast<size_t>(id)];
  return true;
}

platform::MidiOpenResult Open(int id, platform::MidiShortCallback callback, void* instance, platform::MidiHandle& handle) {
  std::string name;
  {
    std::lock_guard<std::mutex> lock(gListLock);
    if (id < 0 || id >= static_cast<int>(gNames.size())) return platform::MidiOpenResult::Failed;
    name = gNames[static_cast<size_t>(id)];
  }
  auto input = std::make_unique<AudioInput>(name);
  input->callback = callback;
  input->instance = instance;
  // The stream's rate is known once it is open: the analyzer is made for it then, and
  // blocks before Start are dropped (`running` is false until then).
  double rate = 0;
  if (!platform::AudioCapture().open(name, Samples, input.get(), rate, input->capture) || rate < 8000) {
    if (input->capture != 0) platform::AudioCapture().close(input->capture);
    return platform::MidiOpenResult::Failed;
  }
  input->listener = std::make_unique<AudioListener>(rate);
  {
    std::lock_guard<std::mutex> lock(gListLock);
    gInputs.insert(input.get());
  }
  handle = HandleOf(input.release());
  return platform::MidiOpenResult::Opened;
}

AudioInput* InputOf(platform::MidiHandle handle) {
  std::lock_guard<std::mutex> lock(gListLock);
  auto* input = reinterpret_cast<AudioInput*>(handle);
  return gInputs.count(input) ? input : nullptr;
}

void Start(platform::MidiHandle handle) {
  if (AudioInput* input = InputOf(handle); input != nullptr && !input->running.exchange(true)) ++gOpen;
}

void Stop(platform::MidiHandle handle) {
  if (AudioInput* input = InputOf(handle); input != nullptr && input->running.exchange(false)) --gOpen;
}

void Reset(platform::MidiHandle) {}

void Close(platform::MidiHandle handle) {
  AudioInput* input = InputOf(handle);
  if (input == nullptr) return;
  Stop(handle);
  platform::AudioCapture().close(input->capture);
  {
    std::lock_guard<std::mutex> lock(gListLock);
    gInputs.erase(input);
  }
  if (gOpen.load() == 0) gLevelDb.store(-120.0f);
  delete input;
}

int DeviceOf(platform::MidiHandle handle) {
  AudioInput* input = InputOf(handle);
  if (input == nullptr || input->gone.load()) return -1;
  if (platform::AudioCapture().alive != nullptr && !platform::AudioCapture().alive(input->capture)) return -1;
  std::lock_guard<std::mutex> lock(gListLock);
  for (size_t i = 0; i < gNames.size(); ++i)
    if (gNames[i] == input->name) return static_cast<int>(i);
  return -1;
}

const platform::MidiBackend kAudioInputs = {"audio", Count, DeviceName, Open, Start, Stop, Reset, Close, DeviceOf};

}  // namespace

const platform::MidiBackend& AudioMidiInputs() { return kAudioInputs; }
void SetAudioInputGain(float db) { gGainDb.store(db); }
void SetAudioInputGate(float db) { gGateDb.store(db); }
float AudioInputLevelDb() { return gOpen.load() > 0 ? gLevelDb.load() : -120.0f; }
bool AudioInputOpen() { return gOpen.load() > 0; }

}  // namespace veltrano
