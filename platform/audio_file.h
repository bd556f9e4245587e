// Sound files read as mono samples, block by block, for charts of recordings. A backend
// provides ReadAudioFile: libsndfile on Linux (WAV, FLAC, Ogg Vorbis, AIFF, ...); on
// Windows WAV by the shared reader below and the rest through Media Foundation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

struct AudioFileFormat {
  double sampleRate = 0;
  int channels = 0;
  std::int64_t frames = -1;  // -1: not known before the end
};

// Called once with the format, then with each block of mono samples (the channels'
// mean, full scale 1.0) in order. `begin` may refuse the format by returning false.
struct AudioFileSink {
  std::function<bool(const AudioFileFormat&)> begin;
  std::function<void(const float* samples, std::size_t count)> samples;
};

// What ReadAudioFile says of a file in no format it reads.
inline constexpr std::string_view kNotASoundFile = "not a sound file this program reads (WAV, FLAC, Ogg Vorbis, AIFF)";

// Reads the whole file at `path` into `sink`. False with a message saying what is wrong
// ("not a sound file this program reads", a broken header, a read error); a refused
// format stops the read with `error` left empty.
bool ReadAudioFile(const std::string& path, const AudioFileSink& sink, std::string& error);

// The shared reader of RIFF WAVE: PCM of 8, 16, 24 or 32 bits, 32- and 64-bit float, and
// WAVE_FORMAT_EXTENSIBLE of those. True when `header` (the file's first bytes) is a WAV file.
bool LooksLikeWav(std::string_view header);
bool ReadWavFile(const std::string& path, const AudioFileSink& sink, std::string& error);

}  // namespace platform
