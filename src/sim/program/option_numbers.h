#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace t6::cardsim {

// A whole number in decimal, or in hex after 0x, from `least` to `most`; nothing else around it.
std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t least, std::uint32_t most);

inline std::optional<std::uint8_t> ParseByte(std::string_view text) {
  const auto number = ParseNumber(text, 0, 0xFF);
  if (!number) return std::nullopt;
  return static_cast<std::uint8_t>(*number);
}

// "A:B:C" taken apart at its first colon: "A", and "B:C" when there is a colon at all.
struct ColonSplit {
  std::string_view head;
  std::optional<std::string_view> tail;
};
ColonSplit SplitAtColon(std::string_view text);

}  // namespace t6::cardsim
