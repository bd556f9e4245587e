// The entry point of the test programs that start JACK servers: a /dev/shm of their own
// first (tests/e2e/jack_server.h), then the tests.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/e2e/jack_server.h"

int main(int argc, char** argv) {
  if (!veltrano::test::PrivateShm()) {
    std::fprintf(stderr, "%s: a private /dev/shm could not be made: ", argc > 0 ? argv[0] : "tests");
    std::perror("");
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
