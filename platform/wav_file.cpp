// The shared RIFF WAVE reader of platform/audio_file.h, streamed in blocks through the
// backend's file reading: the chunks are walked to "fmt " and "data"; every sample
// format a recorder writes (integer PCM, float, extensible) becomes the channels' mean.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/audio_file.h"
#include "platform/file_reading.h"

namespace platform {
namespace {

std::uint32_t Little(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The file read in order, with what is not yet used kept.
class Stream {
 public:
  explicit Stream(detail::ReadingFile& file) : file_(file) {}
  // Exactly `count` bytes, or false (the end, or `error` set).
  bool Read(unsigned char* into, std::size_t count, std::string& error) {
    while (count > 0) {
      if (at_ == size_) {
        const std::int64_t n = detail::ReadSome(file_, reinterpret_cast<char*>(buffer_), sizeof buffer_, error);
        if (n <= 0) return false;
        at_ = 0, size_ = static_cast<std::size_t>(n);
      }
      const std::size_t take = std::min(count, size_ - at_);
      std::memcpy(into, buffer_ + at_, take);
      into += take, at_ += take, count -= take;
    }
    return true;
  }
  bool Skip(std::uint64_t count, std::string& error) {
    unsigned char scratch[4096];
    while (count > 0) {
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof scratch));
      if (!Read(scratch, take, error)) return false;
      count -= take;
    }
    return true;
  }

 private:
  detail::ReadingFile& file_;
  unsigned char buffer_[65536];
  std::size_t at_ = 0, size_ = 0;
};

constexpr std::uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

}  // namespace

bool LooksLikeWav(std::string_view header) {
  return header.size() >= 12 && header.substr(0, 4) == "RIFF" && header.substr(8, 4) == "WAVE";
}

bool ReadWavFile(const std::string& path, const AudioFileSink& sink, std::string& error) {
  error.clear();
  detail::ReadingFile file;
  bool folder = false, missing = false;
  std::uint64_t size = 0;
  if (!detail::OpenForReading(path, file, folder, size, error, missing)) return false;
  if (folder) {
    detail::CloseReading(file);
    error = "it is a folder";
    return false;
  }
  auto stream = std::make_unique<Stream>(file);
  auto fail = [&](const std::string& why) {
    detail::CloseReading(file);
    if (error.empty()) error = why;
    return false;
  };
  unsigned char head[12];
  if (!stream->Read(head, 12, error) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    return fail("not a WAV file (no RIFF WAVE header)");
  int format = 0, channels = 0, bits = 0, blockAlign = 0;
  double rate = 0;
  bool haveFormat = false;
  while (true) {
    unsigned char chunk[8];
    if (!stream->Read(chunk, 8, error)) return fail(haveFormat ? "the file ends before its sound (no data chunk)" : "no fmt chunk");
    const std::uint32_t length = Little(chunk + 4, 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16 || length > 1024) return fail("a broken fmt chunk (" + std::to_string(length) + " bytes)");
      unsigned char fmt[1024];
      if (!stream->Read(fmt, length, error)) return fail("the file ends in its fmt chunk");
      if (length & 1) stream->Skip(1, error);
      format = static_cast<int>(Little(fmt, 2));
      channels = static_cast<int>(Little(fmt + 2, 2));
      rate = Little(fmt + 4, 4);
      blockAlign = static_cast<int>(Little(fmt + 12, 2));
      bits = static_cast<int>(Little(fmt + 14, 2));
      if (format == kExtensible) {
        if (length < 40) return fail("a broken extensible fmt chunk");
        format = static_cast<int>(Little(fmt + 24, 2));  // the sub-format GUID's first two bytes
      }
      const bool integer = format == kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
      const bool real = format == kFloat && (bits == 32 || bits == 64);
      if (!integer && !real) return fail("a WAV sample format this program does not read (format " + std::to_string(format) +
                                         ", " + std::to_string(bits) + " bits)");
      if (channels < 1 || channels > 64 || rate < 1000 || rate > 768000 || blockAlign != channels * bits / 8)
        return fail("a broken fmt chunk (" + std::to_string(channels) + " channels at " + std::to_string(static_cast<long>(rate)) + " Hz)");
      haveFormat = true;
      continue;
    }
    if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return fail("the data chunk comes before the fmt chunk");
      // A recorder that was stopped may leave the length at 0 or past the end: read to the end then.
      const std::uint64_t frames = length == 0 || length == 0xFFFFFFFFu ? 0 : length / static_cast<std::uint32_t>(blockAlign);
      const AudioFileFormat info{rate, channels, frames ? static_cast<std::int64_t>(frames) : -1};
      if (sink.begin && !sink.begin(info)) return fail("");
      std::vector<unsigned char> raw(static_cast<std::size_t>(blockAlign) * 4096);
      std::vector<float> mono(4096);
      std::uint64_t left = frames ? frames : ~std::uint64_t{0};
      const int bytes = bits / 8;
      while (left > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, 4096));
        std::size_t got = 0;
        // Whole frames only; a partial last frame is dropped.
        while (got < want && stream->Read(raw.data() + got * static_cast<std::size_t>(blockAlign), static_cast<std::size_t>(blockAlign), error)) ++got;
        if (!error.empty()) return fail(error);
        for (std::size_t f = 0; f < got; ++f) {
          const unsigned char* p = raw.data() + f * static_cast<std::size_t>(blockAlign);
          double sum = 0;
          for (int c = 0; c < channels; ++c, p += bytes) {
            if (format == kFloat) {
              if (bits == 32) {
                float v;
                std::memcpy(&v, p, 4);
                sum += v;
              } else {
                double v;
                std::memcpy(&v, p, 8);
                sum += v;
              }
            } else if (bits == 8) {
              sum += (p[0] - 128) / 128.0;
            } else {
              const std::uint32_t u = Little(p, bytes) << (32 - bits);
              sum += static_cast<std::int32_t>(u) / 2147483648.0;
            }
          }
          mono[f] = static_cast<float>(sum / channels);
        }
        if (got > 0 && sink.samples) sink.samples(mono.data(), got);
        if (got < want) break;  // the end
        left -= got;
      }
      detail::CloseReading(file);
      return true;
    }
    if (!stream->Skip(length + (length & 1u), error)) return fail("the file ends before its sound (no data chunk)");
  }
}

}  // namespace platform
