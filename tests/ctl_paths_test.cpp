// The scenarios every front of the card shares, run through both of t6ctl's paths.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "support/ctl_paths.h"

namespace t6::test {
namespace {

using namespace std::chrono_literals;

// Two programs set at once, on a card that takes 20 ms a report: each change reaches the card
// whole, one record at a time, the second program waiting for the first.
TEST_P(CtlPaths, TwoSetsAtOnceLoseNothing) {
  StartCard({"--report-delay-ms", "20"});
  for (int round = 0; round < 3; ++round) {
    const std::string mic = "micVol=" + std::to_string(round + 1);
    const std::string monitor = "monitorVol=" + std::to_string(round + 5);
    const auto first = StartCtl({"set", mic});
    const auto second = StartCtl({"set", monitor});
    const CtlRun one = Finish(*first);
    const CtlRun two = Finish(*second);
    ASSERT_EQ(one.status, 0) << one.errors;
    ASSERT_EQ(two.status, 0) << two.errors;
    const CtlRun get = Ctl({"get", "micVol", "monitorVol"});
    EXPECT_EQ(get.output, mic + "\n" + monitor + "\n") << round << get.errors;
  }
}

// The card first reports its battery 300 ms into the link, at 3.50 V.
TEST_P(CtlPaths, ABatteryBelowTheFloorRefusesAWrite) {
  StartCard({"--battery-interval-ms", "300", "--battery-raw", "350"});
  if (GetParam() == Path::kThroughPanel) {
    ASSERT_EQ(Ctl({"battery"}).status, 0) << "the panel has heard the battery";
  }
  const CtlRun run = Ctl({"flash", "--yes", Image(1000)});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("battery low (3.50 V): charge the card before writing firmware"), std::string::npos)
      << run.errors;
  EXPECT_EQ(run.output.find("firmware written"), std::string::npos) << run.output;
}

// A card that answers its settings with the reverb record alone: a field of the settings record
// is refused and the card is sent nothing.
TEST_P(CtlPaths, AFieldOfAnUnreportedRecordIsRefusedWithNothingSent) {
  StartCard({"--parameter-reply", "0x82"});
  const CtlRun run = Ctl({"set", "micVol=7"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("did not report"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("nothing was sent"), std::string::npos) << run.errors;
  EXPECT_EQ(SettingsChanges(), 0);
}

// apply sends only what differs: the card's own settings saved, or a profile of none, ask nothing
// of the card on either path. The card never answers a settings record, so one sent would time out.
TEST_P(CtlPaths, AProfileOfHeldValuesOrOfNoneSendsNothing) {
  StartCard({"--drop-reply", "0x04", "--times", "1000000"});
  const std::string saved = folder_.Path() + "/saved.json";
  const std::string none = folder_.Path() + "/none.json";
  ASSERT_EQ(Ctl({"save", saved}).status, 0);
  std::ofstream(none) << "{}";
  for (const std::string& profile : {saved, none}) {
    const CtlRun run = Ctl({"apply", profile});
    EXPECT_EQ(run.status, 0) << profile << ": " << run.errors;
    EXPECT_EQ(run.errors, "") << profile;
  }
  EXPECT_EQ(SettingsChanges(), 0);
}

TEST_P(CtlPaths, WatchSeesAnotherProgramsChange) {
  if (GetParam() == Path::kHeld) GTEST_SKIP() << "a program that holds the card keeps every other one from it";
  StartCard();
  auto watch = StartCtl({"watch", "--json"});
  std::this_thread::sleep_for(300ms);  // following the panel before the change
  ASSERT_EQ(Ctl({"set", "recordVol=2"}).status, 0);
  std::this_thread::sleep_for(300ms);
  watch->Signal(SIGTERM);
  const CtlRun watched = Finish(*watch);
  EXPECT_NE(watched.output.find("{\"settings\": {\"recordVol\": 2}}\n"), std::string::npos) << watched.output;
}

INSTANTIATE_TEST_SUITE_P(Paths, CtlPaths, testing::ValuesIn(kPaths), PathName);

}  // namespace
}  // namespace t6::test
