/*
 * Parses whole numbers in decimal, or in hex after a 0x prefix. Both public functions run one
 * from_chars pass into a 64-bit value, then require that all the text was used and that the value
 * lies within the bounds.
 */
#include "core/base/whole_number.h"

#include <charconv>

namespace t6 {

namespace {

std::optional<std::uint32_t> ParseInBase(std::string_view text, int base, std::uint32_t least, std::uint32_t most) {
  std::uint64_t number = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), number, base);
  if (problem != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  // The bounds are checked on the 64-bit value, so "0x100" with a most of 0xFF reads 256 and is
  // refused here instead of being cut down to 0.
  if (number < least || number > most) return std::nullopt;
  return static_cast<std::uint32_t>(number);
}

}  // namespace

std::optional<std::uint32_t> ParseDecimal(std::string_view text, std::uint32_t least, std::uint32_t most) {
  return ParseInBase(text, 10, least, most);
}

std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t least, std::uint32_t most) {
  if (text.starts_with("0x") || text.starts_with("0X")) return ParseInBase(text.substr(2), 16, least, most);
  return ParseInBase(text, 10, least, most);
}

}  // namespace t6
