#pragma once

#include <cstdint>
#include <span>

namespace t6 {

// The 32-bit wrapping sum of the image's complete little-endian 32-bit words; the last one to
// three bytes of a length that is not a multiple of four are not included.
std::uint32_t UpdateChecksum(std::span<const std::uint8_t> image);

}  // namespace t6
