// ReadAudioFile on Windows: WAV by the shared reader; FLAC, Ogg Vorbis and the rest through
// Media Foundation's source reader (what the system's codecs read), as 32-bit float.
#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <vector>

#include "platform/audio_file.h"
#include "platform/process.h"
#include "platform/windows/wide.h"

namespace platform {
namespace {

template <typename T>
void Release(T*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

bool ReadWithMediaFoundation(const std::string& path, const AudioFileSink& sink, std::string& error) {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) && FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    error = "COM could not start";
    return false;
  }
  if (FAILED(MFStartup(MF_VERSION, MFSTARTUP_LITE))) {
    CoUninitialize();
    error = std::string(kNotASoundFile) + "; Media Foundation is not on this system";
    return false;
  }
  IMFSourceReader* reader = nullptr;
  IMFMediaType* wanted = nullptr;
  IMFMediaType* actual = nullptr;
  bool ok = false;
  const std::wstring wide = Wide(path);
  if (FAILED(MFCreateSourceReaderFromURL(wide.c_str(), nullptr, &reader))) {
    error = std::string(kNotASoundFile);
  } else if (FAILED(MFCreateMediaType(&wanted)) || FAILED(wanted->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio)) ||
             FAILED(wanted->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_Float)) ||
             FAILED(reader->SetCurrentMediaType(static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM), nullptr, wanted)) ||
             FAILED(reader->GetCurrentMediaType(static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM), &actual))) {
    error = "no sound this system can decode in the file";
  } else {
    UINT32 channels = 0, rate = 0;
    actual->GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &channels);
    actual->GetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, &rate);
    if (channels < 1 || rate < 1000) {
      error = "a broken header (" + std::to_string(channels) + " channels at " + std::to_string(rate) + " Hz)";
    } else if (!sink.begin || sink.begin({static_cast<double>(rate), static_cast<int>(channels), -1})) {
      std::vector<float> mono;
      ok = true;
      while (true) {
        DWORD flags = 0;
        IMFSample* sample = nullptr;
        if (FAILED(reader->ReadSample(static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM), 0, nullptr, &flags, nullptr, &sample))) {
          error = "a read error";
          ok = false;
          break;
        }
        if (sample != nullptr) {
          IMFMediaBuffer* buffer = nullptr;
          BYTE* data = nullptr;
          DWORD length = 0;
          if (SUCCEEDED(sample->ConvertToContiguousBuffer(&buffer)) && SUCCEEDED(buffer->Lock(&data, nullptr, &length))) {
            const size_t frames = length / (sizeof(float) * channels);
            mono.resize(frames);
            const float* f = reinterpret_cast<const float*>(data);
            for (size_t i = 0; i < frames; ++i) {
              float sum = 0;
              for (UINT32 c = 0; c < channels; ++c) sum += f[i * channels + c];
              mono[i] = sum / static_cast<float>(channels);
            }
            buffer->Unlock();
            if (frames > 0 && sink.samples) sink.samples(mono.data(), frames);
          }
          Release(buffer);
          Release(sample);
        }
        if (flags & MF_SOURCE_READERF_ENDOFSTREAM) break;
      }
    }
  }
  Release(actual);
  Release(wanted);
  Release(reader);
  MFShutdown();
  CoUninitialize();
  return ok;
}

}  // namespace

bool ReadAudioFile(const std::string& path, const AudioFileSink& sink, std::string& error) {
  std::string header;
  if (!ReadFileStart(path, 12, header, error)) return false;
  if (LooksLikeWav(header)) return ReadWavFile(path, sink, error);
  return ReadWithMediaFoundation(path, sink, error);
}

}  // namespace platform
