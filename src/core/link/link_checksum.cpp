/*
 * Sums the covered bytes and negates the low byte; a sum of 0x1F0 gives 0x10.
 */
#include "core/link/link_checksum.h"

#include <algorithm>

namespace t6 {

std::uint8_t LinkChecksum(std::span<const std::uint8_t> bytes, std::size_t first, std::size_t end) {
  end = std::min(end, bytes.size());
  unsigned sum = 0;
  for (std::size_t i = first; i < end; ++i) sum += bytes[i];
  return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

}  // namespace t6
