#include "core/card/low_battery_watch.h"

namespace t6 {

bool LowBatteryWatch::Report(double volts) {
  if (volts < kLowestWritingVolts) {
    const bool turnedLow = !low_;
    low_ = true;
    return turnedLow;
  }
  if (volts >= kLowBatteryRearmVolts) low_ = false;
  return false;
}

}  // namespace t6
