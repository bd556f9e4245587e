// The DAW port on Windows MIDI Services. Whether the service is there is asked as its
// documentation says: its Windows service, midisrv, which starts on demand (stopped until
// a program asks for it is its normal state). Publishing the virtual device needs the
// service's App SDK, which this build does not have, so the port reports Unavailable:
// with 0x80040154 where the service is not installed, else with 0 (the status text then
// points to a loopback port named "Veltrano MIDI In").
#include "platform/windows/daw_port_windows.h"

#include "platform/daw_port.h"

namespace platform {
namespace {

DWORD AskServiceManager(const wchar_t* name, DWORD& state) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) return GetLastError();
  DWORD error = ERROR_SUCCESS;
  SC_HANDLE service = OpenServiceW(manager, name, SERVICE_QUERY_STATUS);
  SERVICE_STATUS status{};
  if (service == nullptr || !QueryServiceStatus(service, &status)) error = GetLastError();
  else state = status.dwCurrentState;
  if (service != nullptr) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return error;
}

ServiceQuery gQuery = AskServiceManager;

}  // namespace

void SetServiceQuery(ServiceQuery query) { gQuery = query != nullptr ? query : AskServiceManager; }

void PrepareDawPort() {}

DawStatus OpenDawPort(const DawPortHandlers&, std::uint32_t& result) {
  DWORD state = 0;
  const DWORD error = gQuery(L"midisrv", state);
  if (error == ERROR_SERVICE_DOES_NOT_EXIST) {
    result = kResultNoFacility;
    return DawStatus::Unavailable;
  }
  if (error == ERROR_SUCCESS) {
    result = 0;
    return DawStatus::Unavailable;
  }
  result = static_cast<std::uint32_t>(HRESULT_FROM_WIN32(error));
  return DawStatus::Failed;
}

void CloseDawPort() {}

std::string DawPortClientName() { return "Veltrano"; }

}  // namespace platform
