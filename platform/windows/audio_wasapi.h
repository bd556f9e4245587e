// Sound inputs through WASAPI in shared mode. The calls into the audio endpoints are a
// table, so that a test can put its own in their place (Wine has no capture device) and
// play the endpoint's part: the list, a stream's format, its packets, and its loss.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

// A capture endpoint: its id (for opening) and the name a user knows it by.
struct WasapiEndpoint {
  std::wstring id;
  std::string name;
};
// The stream's format as WASAPI gives it: samples interleaved, `bits` 16 or 32 (`floats`).
struct WasapiFormat {
  int channels = 2;
  DWORD rate = 48000;
  int bits = 32;
  bool floats = true;
};
struct WasapiCalls {
  bool (*list)(std::vector<WasapiEndpoint>& endpoints);  // the default input first
  // Starts a stream on the endpoint (empty id: the default input); false when it cannot.
  bool (*start)(const std::wstring& id, WasapiFormat& format, void*& stream);
  // Waits up to `ms` for data: S_OK when a packet is ready, S_FALSE on time-out, else the
  // error (AUDCLNT_E_DEVICE_INVALIDATED: the endpoint went away).
  HRESULT (*wait)(void* stream, DWORD ms);
  // The next packet (frames 0: none left); `silent` when WASAPI flags it as silence.
  HRESULT (*packet)(void* stream, const BYTE*& data, UINT32& frames, bool& silent);
  HRESULT (*release)(void* stream, UINT32 frames);
  void (*stop)(void* stream);
  // From now on calls `changed` (on any thread) when the system's default input moves to
  // another endpoint (`defaultInput` true) or an endpoint comes, goes or changes state;
  // null: no more calls.
  void (*watch)(void (*changed)(bool defaultInput));
};
// Null: WASAPI's own.
void SetWasapiCalls(const WasapiCalls* calls);

// The name of the entry that follows the system's default input.
inline constexpr const char* kDefaultInputName = "Default input";

}  // namespace platform
