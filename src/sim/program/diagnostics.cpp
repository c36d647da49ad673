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

void Diagnostics::Report(std::string_view direction, std::span<const std::uint8_t> report) const {
  if (!trace_) return;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(direction);
  for (const std::uint8_t byte : report) {
    text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  Line(text);
}

}  // namespace t6::cardsim
