// The DAW port's handlers cross from the port worker to the main thread: published on
// one thread and read on another while events arrive (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <thread>

#include "platform/linux/midi_alsa.h"

namespace platform::alsa {
namespace {

void Count(std::uint32_t, void* user) { ++*static_cast<int*>(user); }

TEST(AlsaThreads, HandlersPublishedOnTheWorkerAreSeenWhole) {
  for (int round = 0; round < 50; ++round) {
    PublishedHandlers shared;
    int calls = 0;
    std::thread worker([&] { shared.Publish({Count, nullptr, nullptr, &calls}); });
    DawPortHandlers seen{};
    while (!shared.Get(seen)) std::this_thread::yield();
    ASSERT_EQ(seen.message, &Count);
    ASSERT_EQ(seen.user, &calls);
    seen.message(0x90, seen.user);
    worker.join();
    EXPECT_EQ(calls, 1);
    shared.Withdraw();
    EXPECT_FALSE(shared.Get(seen));
  }
}

}  // namespace
}  // namespace platform::alsa
