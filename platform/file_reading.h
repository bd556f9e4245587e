// What a backend provides so that ReadWholeFile's rules (platform/process.h: the size
// limit, folders refused, the error texts, nothing kept on failure) are written once.
#pragma once

#include <cstdint>
#include <string>

namespace platform::detail {

// An open file being read; `handle` is the backend's own (a descriptor or a HANDLE).
struct ReadingFile {
  std::intptr_t handle = -1;
};

// Opens `path` for reading and says whether it is a folder and how large it is. False
// with the system's error text, and `missing` set when nothing is at the path.
bool OpenForReading(const std::string& path, ReadingFile& file, bool& folder, std::uint64_t& size,
                    std::string& error, bool& missing);
// Reads up to `capacity` bytes: the count, 0 at the end, -1 with the error text.
std::int64_t ReadSome(ReadingFile& file, char* buffer, std::size_t capacity, std::string& error);
void CloseReading(ReadingFile& file);

}  // namespace platform::detail
