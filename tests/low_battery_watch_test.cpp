/*
 * Feeds LowBatteryWatch sequences of voltage reports at set minutes, checking after each whether
 * Report asked for a notice and whether Low() holds. The cases show that only readings below 3.60
 * count as low, and reaching 3.70 clears low. They also show that a fresh drop gives a second
 * notice only once ten minutes have passed since the last one: a drop at minute 9 stays silent and
 * one at minute 11 notifies.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "core/card/low_battery_watch.h"

namespace t6 {
namespace {

// Reports in order, each with the minutes since the first, whether it calls for a notice and
// whether the battery then counts as low.
TEST(LowBatteryWatch, TellsOnceBelowTheFloorAndAgainOnlyAfterTheRearmLevel) {
  // One report. minute defaults to 0, so untimed steps all fall on the start instant.
  struct Step {
    double volts;
    bool notice;
    bool low;
    int minute = 0;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases{
      {"falls, hovers, is charged, falls again after ten minutes",
       {{3.85, false, false}, {3.55, true, true}, {3.58, false, true}, {3.75, false, false, 9}, {3.55, true, true, 10}}},
      {"falls again within ten minutes: no second notice, low all the same",
       {{3.55, true, true}, {3.75, false, false, 1}, {3.55, false, true, 9}, {3.75, false, false, 9},
        {3.50, true, true, 11}}},
      {"between the floor and the re-arm level stays low",
       {{3.59, true, true}, {3.60, false, true}, {3.69, false, true}, {3.59, false, true}, {3.70, false, false}}},
      {"the floor itself is not low", {{3.60, false, false}, {3.65, false, false}, {3.599, true, true}}},
      {"the first report already low", {{3.40, true, true}, {3.40, false, true}}},
      {"a flat battery", {{0.0, true, true}, {3.71, false, false}, {0.0, true, true, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LowBatteryWatch watch;
    // The clock is read once per case and each step passes start plus its offset, so results
    // depend on the offsets and not on how long the test takes.
    const auto start = LowBatteryWatch::Clock::now();
    for (const Step& step : c.steps) {
      // The voltage is traced so a failing step can be told apart within its case.
      SCOPED_TRACE(step.volts);
      EXPECT_EQ(watch.Report(step.volts, start + std::chrono::minutes(step.minute)), step.notice);
      EXPECT_EQ(watch.Low(), step.low);
    }
  }
}

}  // namespace
}  // namespace t6
