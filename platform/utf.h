// UTF-8 <-> UTF-16 conversion, shared by every backend (the logs are UTF-16 files, and
// wide system calls take UTF-16). Invalid input never fails: each maximal invalid
// subsequence becomes U+FFFD, and nothing is read past the end of the input.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::u16string Utf8ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
// UTF-8 text as the bytes of UTF-16 little-endian, without a byte-order mark.
std::string Utf16LittleEndian(std::string_view utf8);

}  // namespace platform
