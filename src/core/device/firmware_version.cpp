/*
 * Reads the card's version text as a three-digit number and writes it back. Dots are skipped
 * wherever they stand, so "104" and "1..04" also give 104, and a fourth digit ends the read at
 * once.
 */
#include "core/device/firmware_version.h"

namespace t6 {

std::optional<int> FirmwareVersionNumber(std::string_view text) {
  int number = 0;
  int digits = 0;
  for (const char c : text) {
    if (c == '.') continue;
    if (c < '0' || c > '9' || ++digits > 3) return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (digits != 3) return std::nullopt;
  return number;
}

std::string FirmwareVersionText(int number) {
  const std::string digits = std::to_string(number);
  return digits.size() == 3 ? std::string{digits[0], '.', digits[1], '.', digits[2]} : digits;
}

}  // namespace t6
