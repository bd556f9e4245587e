// A test-only entry point for the Windows program: the interactive run as usual, plus a
// thread that, once a file named "crash-now" appears beside the program, writes through a
// null pointer, so the tests see what the crash filter writes.
#include <windows.h>

#include <thread>

#include "platform/entry.h"
#include "platform/process.h"
#include "platform/windows/wide.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::thread([] {
    const std::wstring trigger = platform::Wide(platform::FileBesideProgram("crash-now"));
    while (GetFileAttributesW(trigger.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(50);
    *static_cast<volatile int*>(nullptr) = 1;
  }).detach();
  char name[] = "veltrano";
  char* argv[] = {name, nullptr};
  return ProgramMain(1, argv);
}
