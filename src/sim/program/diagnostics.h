#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace t6::cardsim {

// "0A FF 12": each byte in two upper-case hex digits, one blank between.
std::string HexBytes(std::span<const std::uint8_t> bytes);

// Lines on standard error, each written whole and at once, so that a test or a person reading
// along sees every one as it happens.
class Diagnostics {
 public:
  explicit Diagnostics(bool trace) : trace_(trace) {}

  void Line(std::string_view text) const;
  // With --trace only: "in" for a report the card takes, "out" for one it sends, "command" for
  // a command it takes whole.
  void Report(std::string_view direction, std::span<const std::uint8_t> report) const;

 private:
  bool trace_;
};

}  // namespace t6::cardsim
