// ReadAudioFile on Linux through libsndfile: every format it reads (WAV, FLAC, Ogg Vorbis,
// AIFF, ...), mixed to mono block by block.
#include <sndfile.h>

#include <vector>

#include "platform/audio_file.h"

namespace platform {

bool ReadAudioFile(const std::string& path, const AudioFileSink& sink, std::string& error) {
  error.clear();
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    const int code = sf_error(nullptr);
    error = code == SF_ERR_UNRECOGNISED_FORMAT ? std::string(kNotASoundFile) : std::string(sf_error_number(code));
    return false;
  }
  if (info.channels < 1 || info.samplerate < 1000) {
    sf_close(file);
    error = "a broken header (" + std::to_string(info.channels) + " channels at " + std::to_string(info.samplerate) + " Hz)";
    return false;
  }
  const AudioFileFormat format{static_cast<double>(info.samplerate), info.channels,
                               info.frames > 0 ? static_cast<std::int64_t>(info.frames) : -1};
  if (sink.begin && !sink.begin(format)) {
    sf_close(file);
    return false;
  }
  constexpr sf_count_t kBlock = 4096;
  std::vector<float> frames(static_cast<std::size_t>(kBlock * info.channels)), mono(kBlock);
  while (true) {
    const sf_count_t got = sf_readf_float(file, frames.data(), kBlock);
    if (got <= 0) break;
    for (sf_count_t f = 0; f < got; ++f) {
      float sum = 0;
      for (int c = 0; c < info.channels; ++c) sum += frames[static_cast<std::size_t>(f * info.channels + c)];
      mono[static_cast<std::size_t>(f)] = sum / static_cast<float>(info.channels);
    }
    if (sink.samples) sink.samples(mono.data(), static_cast<std::size_t>(got));
  }
  const int code = sf_error(file);
  sf_close(file);
  if (code != SF_ERR_NO_ERROR) {
    error = std::string("a read error: ") + sf_error_number(code);
    return false;
  }
  return true;
}

}  // namespace platform
