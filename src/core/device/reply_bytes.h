#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace t6 {

// Replies are read at fixed offsets; a byte the card did not send reads as 0, as it would from
// a cleared reply area, so a short reply can never be read beyond its end.
inline std::uint8_t ReplyByte(std::span<const std::uint8_t> reply, std::size_t at) {
  return at < reply.size() ? reply[at] : 0;
}

inline std::uint32_t ReplyLittleEndian32(std::span<const std::uint8_t> reply, std::size_t at) {
  return static_cast<std::uint32_t>(ReplyByte(reply, at)) | static_cast<std::uint32_t>(ReplyByte(reply, at + 1)) << 8 |
         static_cast<std::uint32_t>(ReplyByte(reply, at + 2)) << 16 |
         static_cast<std::uint32_t>(ReplyByte(reply, at + 3)) << 24;
}

// The bytes of [at, at + length) that the reply holds.
inline std::span<const std::uint8_t> ReplyPart(std::span<const std::uint8_t> reply, std::size_t at,
                                               std::size_t length) {
  if (at >= reply.size()) return {};
  return reply.subspan(at, length < reply.size() - at ? length : reply.size() - at);
}

}  // namespace t6
