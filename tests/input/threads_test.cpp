// Cross-thread paths: app messages posted from many threads at once, and the DAW port
// worker starting and stopping. These also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <semaphore>
#include <thread>
#include <vector>

#include "input/daw_port.h"
#include "platform/app_messages.h"
#include "platform/daw_port.h"
#include "tests/support/env.h"

namespace veltrano {
namespace {

// Counts wakes instead of holding a single flag, since several threads can release before the
// receiver takes one. The high limit leaves room for them, as releasing past the maximum is
// undefined.
std::counting_semaphore<1 << 30> gWakes{0};
void Wake() { gWakes.release(); }

platform::Window* FakeWindow() {
  // Only the address is used, as a non-null token to compare; static storage keeps it the same for
  // every call.
  static char window;
  return reinterpret_cast<platform::Window*>(&window);
}

// Drains everything queued so far, waiting for wakes until `count` messages arrived.
std::vector<platform::AppMessage> Receive(size_t count) {
  std::vector<platform::AppMessage> received;
  while (received.size() < count) {
    // Ten seconds without a wake ends the wait with fewer messages, so a lost one fails the
    // caller's size check instead of hanging the test. A spare wake only finds the queue empty.
    if (!gWakes.try_acquire_for(std::chrono::seconds(10))) break;
    platform::AppMessage m;
    while (platform::TakeAppMessage(m)) received.push_back(m);
  }
  return received;
}

TEST(MessagePosting, EveryMessageArrivesInEachThreadsOrder) {
  platform::SetAppMessageWaker(Wake);
  constexpr int kThreads = 8, kEach = 20000;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t)
    senders.emplace_back([t] {
      // wParam carries the position and lParam the sender, so the receiver can check order within
      // each thread; order between threads is left open.
      for (int i = 0; i < kEach; ++i) platform::QueueAppMessage(FakeWindow(), platform::MsgMidiShortMessage, i, t);
    });
  const std::vector<platform::AppMessage> received = Receive(kThreads * kEach);
  // Joined before the first ASSERT, which returns from the test on failure: destroying a thread
  // that is still joinable would end the program.
  for (std::thread& s : senders) s.join();
  platform::SetAppMessageWaker(nullptr);

  ASSERT_EQ(received.size(), static_cast<size_t>(kThreads * kEach));
  // A missing entry starts at 0, so each sender's first message must carry 0, and a gap, repeat or
  // swap breaks the match.
  std::map<std::int64_t, std::uint64_t> next;
  for (const platform::AppMessage& m : received) {
    ASSERT_EQ(m.window, FakeWindow());
    ASSERT_EQ(m.wParam, next[m.lParam]) << "thread " << m.lParam;
    ++next[m.lParam];
  }
  EXPECT_FALSE(platform::QueueAppMessage(nullptr, platform::MsgMidiShortMessage, 0, 0));
}

TEST(DawPortWorker, WithoutAFacilityReportsUnavailableEveryTime) {
  test::SetEnv("VELTRANO_MIDI", "none");
  platform::SelectSystemMidi();
  platform::SetAppMessageWaker(Wake);
  for (int round = 0; round < 20; ++round) {
    DawPort port;
    Start(port, FakeWindow());
    Start(port, FakeWindow());  // already running: no second worker
    const std::vector<platform::AppMessage> received = Receive(1);
    ASSERT_EQ(received.size(), 1u) << "round " << round;
    EXPECT_EQ(received[0].message, platform::MsgDawPortStatus);
    EXPECT_EQ(received[0].wParam, static_cast<std::uint64_t>(platform::DawStatus::Unavailable));
    EXPECT_EQ(static_cast<std::uint32_t>(received[0].lParam), platform::kResultNoFacility);
    Stop(port);
    EXPECT_FALSE(port.running);
  }
  platform::SetAppMessageWaker(nullptr);
  platform::AppMessage stray;
  // The queue must be empty after the last Stop; a late or doubled status from a worker would show
  // up here.
  EXPECT_FALSE(platform::TakeAppMessage(stray));
}

}  // namespace
}  // namespace veltrano
