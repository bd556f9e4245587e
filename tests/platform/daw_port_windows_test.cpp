// The DAW port's check for Windows MIDI Services with the service manager's answer of the
// test's own: the service there (running, or stopped until asked, as it is by default),
// not installed, and not to be asked; and Wine's own answer, which has no such service.
#include <gtest/gtest.h>

#include "platform/daw_port.h"
#include "platform/windows/daw_port_windows.h"

namespace platform {
namespace {

DWORD gError = ERROR_SUCCESS;
DWORD gState = SERVICE_STOPPED;
std::wstring gAsked;

DWORD FakeQuery(const wchar_t* name, DWORD& state) {
  gAsked = name;
  state = gState;
  return gError;
}

TEST(WindowsMidiServices, TheServiceIsAskedOfTheServiceManager) {
  SetServiceQuery(FakeQuery);
  const struct {
    DWORD error, state;
    DawStatus status;
    std::uint32_t result;
  } cases[] = {
      {ERROR_SUCCESS, SERVICE_RUNNING, DawStatus::Unavailable, 0},
      {ERROR_SUCCESS, SERVICE_STOPPED, DawStatus::Unavailable, 0},  // starts on demand
      {ERROR_SERVICE_DOES_NOT_EXIST, 0, DawStatus::Unavailable, kResultNoFacility},
      {ERROR_ACCESS_DENIED, 0, DawStatus::Failed, 0x80070005u},
  };
  for (const auto& c : cases) {
    gError = c.error;
    gState = c.state;
    std::uint32_t result = 1;
    EXPECT_EQ(OpenDawPort({}, result), c.status) << c.error;
    EXPECT_EQ(result, c.result) << c.error;
    EXPECT_EQ(gAsked, L"midisrv");
  }
  SetServiceQuery(nullptr);
  std::uint32_t result = 1;
  EXPECT_EQ(OpenDawPort({}, result), DawStatus::Unavailable);  // Wine has no such service
  EXPECT_EQ(result, kResultNoFacility);
}

}  // namespace
}  // namespace platform
