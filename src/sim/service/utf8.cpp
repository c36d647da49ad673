#include "sim/service/utf8.h"

#include <cstddef>
#include <cstdint>

namespace t6::service {

namespace {

bool IsContinuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the sequence starting with `lead`, 0 for a byte that starts none; and the
// range the second byte must lie in, which rules out overlong forms, surrogates and values
// past U+10FFFF (RFC 3629, section 4).
std::size_t SequenceLength(std::uint8_t lead, std::uint8_t& low, std::uint8_t& high) {
  low = 0x80;
  high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead == 0xE0) low = 0xA0;
  if (lead == 0xED) high = 0x9F;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead == 0xF0) low = 0x90;
  if (lead == 0xF4) high = 0x8F;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

bool IsUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::uint8_t low = 0;
    std::uint8_t high = 0;
    const std::size_t length = SequenceLength(static_cast<std::uint8_t>(text[at]), low, high);
    if (length == 0 || at + length > text.size()) return false;
    if (length > 1) {
      const auto second = static_cast<std::uint8_t>(text[at + 1]);
      if (second < low || second > high) return false;
    }
    for (std::size_t next = at + 2; next < at + length; ++next) {
      if (!IsContinuation(static_cast<std::uint8_t>(text[next]))) return false;
    }
    at += length;
  }
  return true;
}

}  // namespace t6::service
