#pragma once

#include "core/update/battery_check.h"

namespace t6 {

// The level the battery has to be charged back to before a low battery is told again: a battery
// that hovers about the floor would otherwise be told of with every report.
inline constexpr double kLowBatteryRearmVolts = 3.70;

// Follows the card's battery reports for the desktop: low from the first report below the floor
// under which no firmware write starts, until a report at or above the re-arm level. The user is
// told once as it turns low.
class LowBatteryWatch {
 public:
  // Takes one battery report; true when it turned the battery low, so a notice is due.
  bool Report(double volts);
  bool Low() const { return low_; }

 private:
  bool low_ = false;
};

}  // namespace t6
