#pragma once

#include <array>
#include <string>

namespace t6::ctl {

// The card's identity in UTF-8, in the order of its keys: name, model, manufacturer, serial,
// firmware, hardware.
using IdentityTexts = std::array<std::string, 6>;

// "KEY: VALUE" lines with control characters escaped, or one JSON object.
std::string FormatInfo(const IdentityTexts& texts, bool json);
// "3.72 V", or {"volts": 3.72}.
std::string FormatBattery(double volts, bool json);

}  // namespace t6::ctl
