#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace t6 {

// A whole number in decimal, from `least` to `most`; nothing else around it, no sign.
std::optional<std::uint32_t> ParseDecimal(std::string_view text, std::uint32_t least, std::uint32_t most);

// A whole number in decimal, or in hex after 0x, from `least` to `most`; nothing else around it.
std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t least, std::uint32_t most);

inline std::optional<std::uint8_t> ParseByte(std::string_view text) {
  const auto number = ParseNumber(text, 0, 0xFF);
  if (!number) return std::nullopt;
  return static_cast<std::uint8_t>(*number);
}

}  // namespace t6
