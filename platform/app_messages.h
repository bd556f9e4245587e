// Thread-safe posting of app messages to a window of the main thread. Messages are
// delivered by the main loop in the order they were posted.
#pragma once

#include <cstdint>

namespace platform {

struct Window;

struct AppMessage {
  Window* window;
  std::uint32_t message;
  std::uint64_t wParam;
  std::int64_t lParam;
};

// False when the message could not be queued (no window given).
bool PostAppMessage(Window* window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
// Main thread: takes the oldest queued message; false when the queue is empty.
bool TakeAppMessage(AppMessage& out);
// Main thread: called (from the posting thread) after a message was queued, so the
// loop wakes up. Null to stop waking.
void SetAppMessageWaker(void (*wake)());

}  // namespace platform
