// The DAW port worker: create the port, post the status, wait for the stop signal, close.
#include "input/daw_port.h"

#include <chrono>
#include <semaphore>

#include "platform/app_messages.h"
#include "platform/daw_port.h"

namespace veltrano {

// The worker holds its own reference, so both semaphores outlive the DawPort when Stop gives up
// waiting and detaches the thread.
struct DawPortShared {
  std::binary_semaphore stop{0};
  std::binary_semaphore done{0};
};

namespace {

void PostShortMessage(std::uint32_t message, void* window) {
  platform::QueueAppMessage(static_cast<platform::Window*>(window), platform::MsgMidiShortMessage, message, 0);
}

void PostReleased(void* window) {
  platform::QueueAppMessage(static_cast<platform::Window*>(window), platform::MsgDawPortReleased, 0, 0);
}

// A loss after opening travels as the same status message as the opening result, so the window
// learns of both in one place.
void PostLost(void* window) {
  platform::QueueAppMessage(static_cast<platform::Window*>(window), platform::MsgDawPortStatus,
                            static_cast<std::uint64_t>(platform::DawStatus::Failed),
                           static_cast<std::int64_t>(platform::kResultPortLost));
}

void Worker(platform::Window* window, std::shared_ptr<DawPortShared> shared) {
  std::uint32_t result = 0;
  const platform::DawStatus status = platform::OpenDawPort({PostShortMessage, PostReleased, PostLost, window}, result);
  platform::QueueAppMessage(window, platform::MsgDawPortStatus, static_cast<std::uint64_t>(status),
                           static_cast<std::int64_t>(result));
  if (status == platform::DawStatus::Ready) {
    // Only an opened port has anything to wait for and close. After any other status the worker
    // goes straight to signalling done, so a later Stop need not wait for it.
    shared->stop.acquire();
    platform::CloseDawPort();
  }
  // This comes last, after the port is closed, so the join in Stop has only the thread's exit left
  // to wait for.
  shared->done.release();
}

}  // namespace

DawPort::~DawPort() { Stop(*this); }

void Start(DawPort& port, platform::Window* window) {
  if (port.running) return;
  port.shared = std::make_shared<DawPortShared>();
  // The std::thread constructor throws when no thread can be started; the window then gets a
  // failed status and running stays false, so Start can be called again.
  try {
    port.worker = std::thread(Worker, window, port.shared);
    port.running = true;
  } catch (...) {
    port.shared.reset();
    platform::QueueAppMessage(window, platform::MsgDawPortStatus, static_cast<std::uint64_t>(platform::DawStatus::Failed),
                              static_cast<std::int64_t>(platform::kResultFailed));
  }
}

void Stop(DawPort& port) {
  // This also keeps stop to one release per Start, as a binary semaphore must not be raised above
  // 1.
  if (!port.running) return;
  port.shared->stop.release();
  // The thread must be joined or detached either way, since destroying or reassigning a joinable
  // std::thread ends the program.
  if (port.shared->done.try_acquire_for(std::chrono::milliseconds(750))) port.worker.join();
  else port.worker.detach();  // it keeps its share of the signal and ends on its own
  port.running = false;
  port.shared.reset();
}

}  // namespace veltrano
