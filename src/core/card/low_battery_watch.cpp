/*
 * Latches low below the writing floor and clears it only at the re-arm level. Reports in between
 * leave the state as it is.
 */
#include "core/card/low_battery_watch.h"

namespace t6 {

bool LowBatteryWatch::Report(double volts, Clock::time_point now) {
  if (volts < kLowestWritingVolts) {
    const bool turnedLow = !low_;
    low_ = true;
    // Only a fresh turn to low is told, and only if no notice came within the spacing.
    if (!turnedLow || (lastNotice_ && now - *lastNotice_ < kNoticeSpacing)) return false;
    lastNotice_ = now;
    return true;
  }
  if (volts >= kLowBatteryRearmVolts) low_ = false;
  return false;
}

}  // namespace t6
