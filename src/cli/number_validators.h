#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace t6::cli {

// What an option says of a value it refuses, the whole line's text: "bad --timeout '0': ...".
using Refusal = std::function<std::string(const std::string& value)>;

// Given to an option's transform(), which hands the number on in decimal.

// A whole number in decimal from `least` to `most`.
CLI::Validator DecimalIn(std::uint32_t least, std::uint32_t most, Refusal refusal);

// A whole number in decimal, or in hex after 0x, from `least` to `most`.
CLI::Validator NumberIn(std::uint32_t least, std::uint32_t most, Refusal refusal);

}  // namespace t6::cli
