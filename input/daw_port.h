// DawPort: publishes "Veltrano MIDI In" from a worker thread for the whole run and
// reports its status to the main window; the port's messages arrive with source key 0.
#pragma once

#include <memory>
#include <thread>

namespace platform {
struct Window;
}

namespace veltrano {

struct DawPortShared;

struct DawPort {
  std::shared_ptr<DawPortShared> shared;  // the stop signal, held by the port and the worker
  std::thread worker;
  bool running = false;

  DawPort() = default;
  DawPort(const DawPort&) = delete;
  DawPort& operator=(const DawPort&) = delete;
  ~DawPort();
};

void Start(DawPort& port, platform::Window* window);
// Signals the worker and waits for it at most 750 ms; a worker still busy is left to end
// on its own.
void Stop(DawPort& port);

}  // namespace veltrano
