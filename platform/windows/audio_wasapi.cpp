// Sound inputs on Windows: WASAPI shared-mode capture on a thread of each stream's, its
// packets mixed to mono float. "Default input" opens whatever the system's default input
// is when it is chosen (and again when the program lists its inputs after a change).
#include "platform/windows/audio_wasapi.h"

#include <audioclient.h>
#include <mmdeviceapi.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/audio_capture.h"
#include "platform/windows/wide.h"

namespace platform {
namespace {

// The two keys this file reads, written here: mingw's import libraries do not define them.
constexpr GUID kSubtypeFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
const PROPERTYKEY kFriendlyName = {{0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};

// [Real] WASAPI through COM.
struct RealStream {
  IAudioClient* client = nullptr;
  IAudioCaptureClient* capture = nullptr;
  HANDLE event = nullptr;
};

bool RealList(std::vector<WasapiEndpoint>& endpoints) {
  endpoints.clear();
  IMMDeviceEnumerator* enumerator = nullptr;
  if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                              reinterpret_cast<void**>(&enumerator))))
    return false;
  IMMDeviceCollection* devices = nullptr;
  UINT count = 0;
  if (SUCCEEDED(enumerator->EnumAudioEndpoints(eCapture, DEVICE_STATE_ACTIVE, &devices)) && SUCCEEDED(devices->GetCount(&count))) {
    if (count > 0) endpoints.push_back({L"", kDefaultInputName});
    for (UINT i = 0; i < count; ++i) {
      IMMDevice* device = nullptr;
      if (FAILED(devices->Item(i, &device))) continue;
      LPWSTR id = nullptr;
      IPropertyStore* properties = nullptr;
      PROPVARIANT name;
      PropVariantInit(&name);
      if (SUCCEEDED(device->GetId(&id)) && SUCCEEDED(device->OpenPropertyStore(STGM_READ, &properties)) &&
          SUCCEEDED(properties->GetValue(kFriendlyName, &name)) && name.vt == VT_LPWSTR)
        endpoints.push_back({id, Narrow(name.pwszVal)});
      PropVariantClear(&name);
      if (properties) properties->Release();
      if (id) CoTaskMemFree(id);
      device->Release();
    }
  }
  if (devices) devices->Release();
  enumerator->Release();
  return true;
}

bool RealStart(const std::wstring& id, WasapiFormat& format, void*& stream) {
  IMMDeviceEnumerator* enumerator = nullptr;
  if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                              reinterpret_cast<void**>(&enumerator))))
    return false;
  IMMDevice* device = nullptr;
  const HRESULT found = id.empty() ? enumerator->GetDefaultAudioEndpoint(eCapture, eConsole, &device)
                                   : enumerator->GetDevice(id.c_str(), &device);
  enumerator->Release();
  if (FAILED(found)) return false;
  auto* s = new RealStream;
  WAVEFORMATEX* mix = nullptr;
  bool ok = SUCCEEDED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void**>(&s->client))) &&
            SUCCEEDED(s->client->GetMixFormat(&mix));
  device->Release();
  if (ok) {
    const bool extensible = mix->wFormatTag == WAVE_FORMAT_EXTENSIBLE;
    const GUID sub = extensible ? reinterpret_cast<WAVEFORMATEXTENSIBLE*>(mix)->SubFormat : GUID{};
    format.channels = mix->nChannels;
    format.rate = mix->nSamplesPerSec;
    format.bits = mix->wBitsPerSample;
    format.floats = mix->wFormatTag == WAVE_FORMAT_IEEE_FLOAT || (extensible && sub == kSubtypeFloat);
    ok = (format.floats && format.bits == 32) || (!format.floats && format.bits == 16);
    s->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // 20 ms of buffer, filled by the engine and signalled each period.
    ok = ok && s->event != nullptr &&
         SUCCEEDED(s->client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, 200000, 0, mix, nullptr)) &&
         SUCCEEDED(s->client->SetEventHandle(s->event)) &&
         SUCCEEDED(s->client->GetService(__uuidof(IAudioCaptureClient), reinterpret_cast<void**>(&s->capture))) &&
         SUCCEEDED(s->client->Start());
  }
  if (mix) CoTaskMemFree(mix);
  if (!ok) {
    if (s->capture) s->capture->Release();
    if (s->client) s->client->Release();
    if (s->event) CloseHandle(s->event);
    delete s;
    return false;
  }
  stream = s;
  return true;
}

HRESULT RealWait(void* stream, DWORD ms) {
  auto* s = static_cast<RealStream*>(stream);
  if (WaitForSingleObject(s->event, ms) != WAIT_OBJECT_0) {
    UINT32 frames = 0;  // a device gone shows as an error of the next call
    const HRESULT hr = s->capture->GetNextPacketSize(&frames);
    return FAILED(hr) ? hr : frames > 0 ? S_OK : S_FALSE;
  }
  return S_OK;
}

HRESULT RealPacket(void* stream, const BYTE*& data, UINT32& frames, bool& silent) {
  auto* s = static_cast<RealStream*>(stream);
  BYTE* bytes = nullptr;
  DWORD flags = 0;
  frames = 0;
  const HRESULT hr = s->capture->GetBuffer(&bytes, &frames, &flags, nullptr, nullptr);
  if (hr == AUDCLNT_S_BUFFER_EMPTY) {
    frames = 0;
    return S_OK;
  }
  data = bytes;
  silent = (flags & AUDCLNT_BUFFERFLAGS_SILENT) != 0;
  return hr;
}

HRESULT RealRelease(void* stream, UINT32 frames) { return static_cast<RealStream*>(stream)->capture->ReleaseBuffer(frames); }

void RealStop(void* stream) {
  auto* s = static_cast<RealStream*>(stream);
  s->client->Stop();
  s->capture->Release();
  s->client->Release();
  CloseHandle(s->event);
  delete s;
}

const WasapiCalls kRealCalls = {RealList, RealStart, RealWait, RealPacket, RealRelease, RealStop};
std::atomic<const WasapiCalls*> gCalls{&kRealCalls};
const WasapiCalls& Calls() { return *gCalls.load(); }

// [Backend] The names of the last listing, and each open stream's thread.
std::vector<WasapiEndpoint> gEndpoints;
CRITICAL_SECTION* ListLock() {
  static CRITICAL_SECTION lock = [] {
    CRITICAL_SECTION c;
    InitializeCriticalSection(&c);
    return c;
  }();
  return &lock;
}

struct Stream {
  void* stream = nullptr;
  WasapiFormat format;
  AudioCaptureCallback callback = nullptr;
  void* user = nullptr;
  std::atomic<bool> stop{false};
  std::thread thread;
};

constexpr UINT32 kBlock = 512;

void Capture(Stream* s) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  float mono[kBlock];
  const int channels = s->format.channels;
  while (!s->stop.load()) {
    const HRESULT waited = Calls().wait(s->stream, 100);
    if (waited == S_FALSE) continue;
    bool lost = FAILED(waited);
    while (!lost && !s->stop.load()) {
      const BYTE* data = nullptr;
      UINT32 frames = 0;
      bool silent = false;
      if (FAILED(Calls().packet(s->stream, data, frames, silent))) {
        lost = true;
        break;
      }
      if (frames == 0) break;
      for (UINT32 done = 0; done < frames;) {
        const UINT32 take = frames - done < kBlock ? frames - done : kBlock;
        for (UINT32 f = 0; f < take; ++f) {
          float sum = 0;
          for (int c = 0; c < channels && !silent; ++c) {
            const size_t at = (static_cast<size_t>(done + f) * static_cast<size_t>(channels) + static_cast<size_t>(c));
            if (s->format.floats) {
              float v;
              memcpy(&v, data + at * 4, 4);
              sum += v;
            } else {
              std::int16_t v;
              memcpy(&v, data + at * 2, 2);
              sum += static_cast<float>(v) / 32768.0f;
            }
          }
          mono[f] = sum / static_cast<float>(channels);
        }
        s->callback(mono, take, s->user);
        done += take;
      }
      if (FAILED(Calls().release(s->stream, frames))) lost = true;
    }
    if (lost) {
      s->callback(nullptr, 0, s->user);  // the endpoint went away (unplugged, disabled)
      break;
    }
  }
  CoUninitialize();
}

bool WasapiList(std::vector<std::string>& names) {
  names.clear();
  std::vector<WasapiEndpoint> endpoints;
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const bool ok = Calls().list(endpoints);
  if (SUCCEEDED(com)) CoUninitialize();
  for (const WasapiEndpoint& e : endpoints) names.push_back(e.name);
  EnterCriticalSection(ListLock());
  gEndpoints = endpoints;
  LeaveCriticalSection(ListLock());
  return ok;
}

bool WasapiOpen(const std::string& name, AudioCaptureCallback callback, void* user, double& sampleRate, AudioCaptureHandle& handle) {
  std::wstring id;
  bool found = false;
  EnterCriticalSection(ListLock());
  for (const WasapiEndpoint& e : gEndpoints)
    if (e.name == name) id = e.id, found = true;
  LeaveCriticalSection(ListLock());
  if (!found) return false;
  auto* s = new Stream;
  s->callback = callback;
  s->user = user;
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const bool started = Calls().start(id, s->format, s->stream);
  if (SUCCEEDED(com)) CoUninitialize();
  if (!started || s->format.channels < 1) {
    delete s;
    return false;
  }
  sampleRate = s->format.rate;
  s->thread = std::thread(Capture, s);
  handle = reinterpret_cast<AudioCaptureHandle>(s);
  return true;
}

void WasapiClose(AudioCaptureHandle handle) {
  auto* s = reinterpret_cast<Stream*>(handle);
  if (s == nullptr) return;
  s->stop.store(true);
  if (s->thread.joinable()) s->thread.join();
  Calls().stop(s->stream);
  delete s;
}

const AudioCaptureBackend kWasapi = {"wasapi", WasapiList, WasapiOpen, WasapiClose};

}  // namespace

void SetWasapiCalls(const WasapiCalls* calls) { gCalls.store(calls ? calls : &kRealCalls); }

void SelectSystemAudioCapture() {
  const char* choice = std::getenv("VELTRANO_AUDIO");
  SetAudioCaptureBackend(choice != nullptr && std::string(choice) == "none" ? nullptr : &kWasapi);
}

}  // namespace platform
