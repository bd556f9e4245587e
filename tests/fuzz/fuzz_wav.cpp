// The WAV reader on any bytes as a file: it reads or refuses, never reads past what the
// file holds, and gives samples only after the format and no more than the format allows.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/audio_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One file per process, removed when the fuzzer ends.
  static const struct File {
    std::string path = "/tmp/veltrano-fuzz-wav-" + std::to_string(getpid()) + ".wav";
    ~File() { std::remove(path.c_str()); }
  } temporary;
  const std::string& path = temporary.path;
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  } else {
    return 0;
  }
  platform::LooksLikeWav(std::string_view(reinterpret_cast<const char*>(data), size));
  bool begun = false;
  std::size_t samples = 0;
  platform::AudioFileSink sink;
  sink.begin = [&](const platform::AudioFileFormat& format) {
    if (format.channels < 1 || !(format.sampleRate > 0)) std::abort();
    begun = true;
    return true;
  };
  sink.samples = [&](const float* block, std::size_t count) {
    if (!begun || (count > 0 && block == nullptr)) std::abort();
    volatile float touched = count > 0 ? block[count - 1] : 0.0f;  // every block is readable
    (void)touched;
    samples += count;
  };
  std::string error;
  platform::ReadWavFile(path, sink, error);
  // Each sample is at least one byte of the file.
  if (samples > size) std::abort();
  return 0;
}
