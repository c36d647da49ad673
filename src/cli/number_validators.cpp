#include "cli/number_validators.h"

#include "core/base/whole_number.h"

namespace t6::cli {

namespace {

using Parser = std::optional<std::uint32_t> (*)(std::string_view, std::uint32_t, std::uint32_t);

// The value is handed on in decimal: CLI11's own conversion would take 010 for octal.
CLI::Validator Bounded(Parser parse, std::uint32_t least, std::uint32_t most, Refusal refusal) {
  // No description: CLI11 would add it to the value's name in the help.
  return CLI::Validator(
      [=](std::string& value) {
        const auto number = parse(value, least, most);
        if (!number) return refusal(value);
        value = std::to_string(*number);
        return std::string();
      },
      "");
}

}  // namespace

CLI::Validator DecimalIn(std::uint32_t least, std::uint32_t most, Refusal refusal) {
  return Bounded(ParseDecimal, least, most, std::move(refusal));
}

CLI::Validator NumberIn(std::uint32_t least, std::uint32_t most, Refusal refusal) {
  return Bounded(ParseNumber, least, most, std::move(refusal));
}

}  // namespace t6::cli
