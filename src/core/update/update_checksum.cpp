/*
 * Sums an image's little-endian 32-bit words, wrapping modulo 2^32.
 */
#include "core/update/update_checksum.h"

namespace t6 {

std::uint32_t UpdateChecksum(std::span<const std::uint8_t> image) {
  std::uint32_t sum = 0;
  // `at + 4 <= size` keeps a partial tail out: a 10-byte image sums only the words at offsets 0
  // and 4.
  for (std::size_t at = 0; at + 4 <= image.size(); at += 4) {
    sum += static_cast<std::uint32_t>(image[at]) | static_cast<std::uint32_t>(image[at + 1]) << 8 |
           static_cast<std::uint32_t>(image[at + 2]) << 16 | static_cast<std::uint32_t>(image[at + 3]) << 24;
  }
  return sum;
}

}  // namespace t6
