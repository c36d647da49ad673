#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace t6::sim {

// What the card makes of one EA command: a reply, or a bare acknowledgement when there is none,
// and what the host got wrong, if anything.
struct CommandAnswer {
  std::vector<std::uint8_t> reply;
  std::string violation;
};

inline CommandAnswer Violation(std::string text, std::vector<std::uint8_t> reply = {}) {
  return {std::move(reply), std::move(text)};
}

// The caller guarantees four bytes at `bytes[at]`.
inline std::uint32_t ReadLittleEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

inline void AppendLittleEndian32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace t6::sim
