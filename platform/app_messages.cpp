// The app-message queue: a mutex-guarded FIFO plus a wake hook for the main loop.
#include "platform/app_messages.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace platform {
namespace {

std::mutex gMutex;
std::deque<AppMessage> gQueue;
std::atomic<void (*)()> gWaker{nullptr};

}  // namespace

bool QueueAppMessage(Window* window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  if (window == nullptr) return false;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gQueue.push_back({window, message, wParam, lParam});
  }
  if (void (*wake)() = gWaker.load()) wake();
  return true;
}

bool TakeAppMessage(AppMessage& out) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (gQueue.empty()) return false;
  out = gQueue.front();
  gQueue.pop_front();
  return true;
}

void SetAppMessageWaker(void (*wake)()) { gWaker.store(wake); }

}  // namespace platform
