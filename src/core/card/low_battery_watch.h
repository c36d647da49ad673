#pragma once

#include <chrono>
#include <optional>

#include "core/card/battery.h"

namespace t6 {

// The level the battery has to be charged back to before a low battery is told again: a battery
// that hovers about the floor would otherwise be told of with every report.
inline constexpr double kLowBatteryRearmVolts = 3.70;

// Follows the card's battery reports for the desktop: low from the first report below the floor
// under which no firmware write starts, until a report at or above the re-arm level. The user is
// told as it turns low, at most once in kNoticeSpacing: a card whose reports flap about the
// levels would otherwise raise a storm of notices.
class LowBatteryWatch {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::minutes kNoticeSpacing{10};

  // Takes one battery report made at `now`; true when a notice is due.
  bool Report(double volts, Clock::time_point now = Clock::now());
  bool Low() const { return low_; }

 private:
  bool low_ = false;
  std::optional<Clock::time_point> lastNotice_;
};

}  // namespace t6
