// Sound inputs on Windows: WASAPI shared-mode capture on a thread of each stream's, its
// packets mixed to mono float. "Default input" opens whatever the system's default input
// is when it is chosen; when the default moves to another endpoint, that stream ends (its
// notes with it) and the program, told that its inputs changed, opens the new default.
#include "platform/windows/audio_wasapi.h"

#include <audioclient.h>
#include <mmdeviceapi.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <set>

#include "platform/audio_capture.h"
#include "platform/windows/wide.h"
#include "platform/windows/win_backend.h"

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

// The endpoints' notifications, from a thread of MMDevAPI's.
std::atomic<void (*)(bool)> gWatchChanged{nullptr};
class EndpointWatcher : public IMMNotificationClient {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IMMNotificationClient)) {
      *out = static_cast<IMMNotificationClient*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }  // static: lives as long as the program
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return Tell(false); }
  HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return Tell(false); }
  HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return Tell(false); }
  HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override {
    return flow == eCapture && role == eConsole ? Tell(true) : S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

 private:
  static HRESULT Tell(bool defaultInput) {
    if (void (*changed)(bool) = gWatchChanged.load()) changed(defaultInput);
    return S_OK;
  }
} gWatcher;
IMMDeviceEnumerator* gWatchEnumerator = nullptr;

void RealWatch(void (*changed)(bool)) {
  gWatchChanged.store(changed);
  if (changed == nullptr && gWatchEnumerator != nullptr) {
    gWatchEnumerator->UnregisterEndpointNotificationCallback(&gWatcher);
    gWatchEnumerator->Release();
    gWatchEnumerator = nullptr;
  } else if (changed != nullptr && gWatchEnumerator == nullptr &&
             SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                        reinterpret_cast<void**>(&gWatchEnumerator))) &&
             FAILED(gWatchEnumerator->RegisterEndpointNotificationCallback(&gWatcher))) {
    gWatchEnumerator->Release();  // no notifications: the default is taken when chosen
    gWatchEnumerator = nullptr;
  }
}

const WasapiCalls kRealCalls = {RealList, RealStart, RealWait, RealPacket, RealRelease, RealStop, RealWatch};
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
  bool followsDefault = false;  // "Default input"
  std::atomic<bool> stop{false}, lost{false}, moved{false};
  std::thread thread;
};
std::set<Stream*> gStreams;  // the open ones, under ListLock
const WasapiCalls* gWatching = nullptr;  // the table whose notifications come in

// The default input moved: the streams that follow it end; either way the program hears
// that its inputs changed (it lists them again and opens what is chosen).
void EndpointsChanged(bool defaultInput) {
  if (defaultInput) {
    EnterCriticalSection(ListLock());
    for (Stream* s : gStreams)
      if (s->followsDefault) s->moved.store(true);
    LeaveCriticalSection(ListLock());
  }
  NotifyMidiDevicesChanged();
}

constexpr UINT32 kBlock = 512;

void Capture(Stream* s) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  float mono[kBlock];
  const int channels = s->format.channels;
  while (!s->stop.load()) {
    if (s->moved.load()) {
      s->callback(nullptr, 0, s->user);  // another endpoint is the default now
      break;
    }
    const HRESULT waited = Calls().wait(s->stream, 100);
    if (waited == S_FALSE) continue;
    bool lost = FAILED(waited);
    while (!lost && !s->stop.load() && !s->moved.load()) {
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
      s->lost.store(true);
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
  EnterCriticalSection(ListLock());
  const WasapiCalls* watched = gWatching;
  gWatching = &Calls();
  LeaveCriticalSection(ListLock());
  if (watched != &Calls()) {  // the first listing, or another table's
    if (watched != nullptr && watched->watch != nullptr) watched->watch(nullptr);
    if (Calls().watch != nullptr) Calls().watch(EndpointsChanged);
  }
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
  s->followsDefault = id.empty();
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  const bool started = Calls().start(id, s->format, s->stream);
  if (SUCCEEDED(com)) CoUninitialize();
  if (!started || s->format.channels < 1) {
    delete s;
    return false;
  }
  sampleRate = s->format.rate;
  EnterCriticalSection(ListLock());
  gStreams.insert(s);
  LeaveCriticalSection(ListLock());
  s->thread = std::thread(Capture, s);
  handle = reinterpret_cast<AudioCaptureHandle>(s);
  return true;
}

void WasapiClose(AudioCaptureHandle handle) {
  auto* s = reinterpret_cast<Stream*>(handle);
  if (s == nullptr) return;
  EnterCriticalSection(ListLock());
  gStreams.erase(s);
  LeaveCriticalSection(ListLock());
  s->stop.store(true);
  if (s->thread.joinable()) s->thread.join();
  Calls().stop(s->stream);
  delete s;
}

// Still the input it was opened as: not lost, and still the default if it follows that.
bool WasapiAlive(AudioCaptureHandle handle) {
  const auto* s = reinterpret_cast<const Stream*>(handle);
  return s != nullptr && !s->lost.load() && !s->moved.load();
}

const AudioCaptureBackend kWasapi = {"wasapi", WasapiList, WasapiOpen, WasapiClose, WasapiAlive};

}  // namespace

void SetWasapiCalls(const WasapiCalls* calls) { gCalls.store(calls ? calls : &kRealCalls); }

void SelectSystemAudioCapture() {
  const char* choice = std::getenv("VELTRANO_AUDIO");
  SetAudioCaptureBackend(choice != nullptr && std::string(choice) == "none" ? nullptr : &kWasapi);
}

}  // namespace platform
