// Native codes of the Linux MIDI facilities as status result codes.
#pragma once

#include <cstdint>

namespace platform {

// errno or a JACK status as a result code: 0x80070000 | (code & 0xFFFF); kResultFailed
// for zero or negative codes.
std::uint32_t ResultFromCode(int code);

}  // namespace platform
