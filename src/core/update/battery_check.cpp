/*
 * Turns the engine's battery text into volts and decides whether a firmware write may start; only
 * a parsed reading below kLowestWritingVolts blocks it.
 */
#include "core/update/battery_check.h"

#include <cstdio>
#include <cstdlib>

namespace t6 {

std::optional<double> BatteryVolts(const std::string& batteryText) {
  if (batteryText.empty()) return std::nullopt;
  char* end = nullptr;
  const double volts = std::strtod(batteryText.c_str(), &end);
  // strtod reads the leading number, so "3.85 V" gives 3.85; text with no number, or a negative
  // one, gives no reading.
  if (end == batteryText.c_str() || volts < 0) return std::nullopt;
  return volts;
}

bool BatteryTooLowToWrite(std::optional<double> volts) { return volts && *volts < kLowestWritingVolts; }

std::string LowBatteryMessage(double volts) {
  char text[96];
  std::snprintf(text, sizeof text, "battery low (%1.2f V): charge the card before writing firmware", volts);
  return text;
}

}  // namespace t6
