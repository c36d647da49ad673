// The scenarios every front of the card shares, run through both of t6ctl's paths.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/card/card_state.h"
#include "support/ctl_paths.h"

namespace t6::test {
namespace {

using namespace std::chrono_literals;

// Two programs set fields of one record at once, on a card that takes 20 ms a report: each change
// reaches the card whole, one record at a time, the second program waiting for the first (for the
// card's lock, then reading what the first wrote; or behind it in the panel's one card), so that
// neither writes the old record back.
TEST_P(CtlPaths, TwoSetsAtOnceLoseNothing) {
  StartCard({"--report-delay-ms", "20"});
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    const std::string mic = "micVol=" + std::to_string(round % 10);
    const std::string monitor = "monitorVol=" + std::to_string((round + 5) % 10);
    const auto first = StartCtl({"--timeout", "10", "set", mic});
    const auto second = StartCtl({"--timeout", "10", "set", monitor});
    const CtlRun one = Finish(*first);
    const CtlRun two = Finish(*second);
    ASSERT_EQ(one.status, 0) << round << one.errors;
    ASSERT_EQ(two.status, 0) << round << two.errors;
    const CtlRun get = Ctl({"get", "micVol", "monitorVol"});
    EXPECT_EQ(get.output, mic + "\n" + monitor + "\n") << round << get.errors;
  }
  // What the card itself holds, as it said after the last change of its settings record.
  const std::vector<std::vector<int>> held = SettingsRecordsHeld();
  ASSERT_FALSE(held.empty());
  const std::vector<int>& last = held.back();
  ASSERT_EQ(last.size(), sizeof(AdvancedParams));
  EXPECT_EQ(last[DefaultTable().Find("micVol")->byte], (kRounds - 1) % 10);
  EXPECT_EQ(last[DefaultTable().Find("monitorVol")->byte], (kRounds - 1 + 5) % 10);
}

// The card first reports its battery 300 ms into the link, after its settings, at 3.50 V: the write
// waits for that report and is refused.
TEST_P(CtlPaths, ABatteryBelowTheFloorRefusesAWrite) {
  StartCard({"--battery-interval-ms", "300", "--battery-raw", "350"});
  if (GetParam() == Path::kThroughPanel) {
    ASSERT_EQ(Ctl({"battery"}).status, 0) << "the panel has heard the battery";
  }
  const CtlRun run = Ctl({"flash", "--yes", ImagePath(1000)});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("t6ctl: battery low (3.50 V): charge the card before writing firmware\n"), std::string::npos)
      << run.errors;
  EXPECT_EQ(run.output.find("firmware written"), std::string::npos) << run.output;
}

// A card that answers its settings with the reverb record alone: a field of the settings record
// is refused and the card is sent nothing.
TEST_P(CtlPaths, AFieldOfAnUnreportedRecordIsRefusedWithNothingSent) {
  StartCard({"--parameter-reply", "0x82"});
  const CtlRun run = Ctl({"set", "micVol=7"});
  EXPECT_EQ(run.status, 1);
  const char* said = GetParam() == Path::kHeld ? "the card did not report its settings record"
                                               : "the card did not report the record that holds micVol";
  EXPECT_NE(run.errors.find(said), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("nothing was sent"), std::string::npos) << run.errors;
  EXPECT_TRUE(SettingsRecordsHeld().empty()) << "the card's settings record never changed";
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
  EXPECT_TRUE(SettingsRecordsHeld().empty()) << "the card's settings record never changed";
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
