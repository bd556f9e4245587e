// The entry point: arguments are bytes of the locale, taken as UTF-8. The same executable
// is the JACK bridge when the program starts it so.
#include <cstring>

#include "platform/entry.h"
#include "platform/linux/jack_bridge.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], platform::jack::kJackBridgeArgument) == 0) return platform::jack::RunBridge();
  return ProgramMain(argc, argv);
}
