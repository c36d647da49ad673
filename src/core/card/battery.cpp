/*
 * Checks a battery reading against the writing floor and formats volts to two decimals.
 */
#include "core/card/battery.h"

#include <cstdio>

namespace t6 {

bool BatteryTooLowToWrite(std::optional<double> volts) { return volts && *volts < kLowestWritingVolts; }

std::string VoltsText(double volts) {
  char text[32];
  std::snprintf(text, sizeof text, "%1.2f V", volts);
  return text;
}

}  // namespace t6
