#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace t6 {

// Two's complement of the 8-bit sum of bytes[first, end): the covered bytes and their checksum
// add up to 0 modulo 256. An empty or inverted range gives 0; `end` is clamped to the span.
std::uint8_t LinkChecksum(std::span<const std::uint8_t> bytes, std::size_t first, std::size_t end);

}  // namespace t6
