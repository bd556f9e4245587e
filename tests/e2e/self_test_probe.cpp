// Runs the real self-test mode with one wrong chord-naming row, to show that the mode
// reports a failure through its exit code, console line and result file.
#include <vector>

#include "app/command_line.h"

int main() {
  using namespace veltrano;
  const SelfTestExpectations& defaults = DefaultSelfTestExpectations();
  std::vector<ChordNamingCase> naming(defaults.chordNaming.begin(), defaults.chordNaming.end());
  naming[0].symbol = "Cmin";
  SelfTestExpectations broken = defaults;
  broken.chordNaming = naming;
  return RunSelfTestMode(broken);
}
