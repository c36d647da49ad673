#pragma once

#include <optional>
#include <string>

namespace t6 {

// The card runs on its battery while it writes: a write that stops half-way leaves no firmware.
inline constexpr double kLowestWritingVolts = 3.60;

// True when the last report is below the floor; no report yet lets the write go on. The Card
// alone judges a write by it.
bool BatteryTooLowToWrite(std::optional<double> volts);

// The battery as every view shows it, to the hundredth the card reports: "3.72 V".
std::string VoltsText(double volts);

}  // namespace t6
