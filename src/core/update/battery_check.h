#pragma once

#include <optional>
#include <string>

namespace t6 {

// The card runs on its battery while it writes: a write that stops half-way leaves no firmware.
inline constexpr double kLowestWritingVolts = 3.60;

// The volts of a battery text as the engine keeps it ("3.85 V"); nothing before a report.
std::optional<double> BatteryVolts(const std::string& batteryText);

// True when the last report is below the threshold; no report yet lets the write go on.
bool BatteryTooLowToWrite(std::optional<double> volts);

// "battery low (3.52 V): charge the card before writing firmware"
std::string LowBatteryMessage(double volts);

}  // namespace t6
