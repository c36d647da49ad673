/*
 * Writes each log line with the program's prefix and a newline in one fwrite, then flushes. Report
 * adds the bytes in hex and writes only when tracing is on.
 */
#include "sim/program/diagnostics.h"

#include <cstdio>
#include <string>

namespace t6::cardsim {

void Diagnostics::Line(std::string_view text) const {
  std::string line = "t6card-sim: ";
  line += text;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    // High nibble first, then low: 0x0A gives "0A".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

void Diagnostics::Report(std::string_view direction, std::span<const std::uint8_t> report) const {
  if (!trace_) return;
  std::string text(direction);
  // An empty report logs the direction alone, without a trailing blank.
  if (!report.empty()) text += ' ' + HexBytes(report);
  Line(text);
}

}  // namespace t6::cardsim
