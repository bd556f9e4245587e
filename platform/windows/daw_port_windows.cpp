// The DAW port on Windows MIDI Services. Whether the service is there is asked through
// WinRT activation of its API class; publishing the virtual device needs the service's
// interface definitions, which this build does not have, so the port reports Unavailable:
// with 0x80040154 where the classes are not registered, else with 0 (the status text then
// points to a loopback port named "Veltrano MIDI In").
#include <windows.h>
#include <activation.h>
#include <roapi.h>
#include <winstring.h>

#include "platform/daw_port.h"

namespace platform {

void PrepareDawPort() {}

DawStatus OpenDawPort(const DawPortHandlers&, std::uint32_t& result) {
  const HRESULT init = RoInitialize(RO_INIT_MULTITHREADED);
  static const wchar_t kClass[] = L"Windows.Devices.Midi2.MidiApi";
  HSTRING name = nullptr;
  HRESULT hr = WindowsCreateString(kClass, static_cast<UINT32>(sizeof kClass / sizeof kClass[0] - 1), &name);
  IActivationFactory* factory = nullptr;
  if (SUCCEEDED(hr)) hr = RoGetActivationFactory(name, __uuidof(IActivationFactory), reinterpret_cast<void**>(&factory));
  if (factory != nullptr) factory->Release();
  if (name != nullptr) WindowsDeleteString(name);
  if (SUCCEEDED(init)) RoUninitialize();
  if (hr == REGDB_E_CLASSNOTREG) {
    result = kResultNoFacility;
    return DawStatus::Unavailable;
  }
  if (SUCCEEDED(hr)) {
    result = 0;
    return DawStatus::Unavailable;
  }
  result = static_cast<std::uint32_t>(hr);
  return DawStatus::Failed;
}

void CloseDawPort() {}

std::string DawPortClientName() { return "Veltrano"; }

}  // namespace platform
