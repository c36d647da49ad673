/*
 * Drives the host engine against the in-process card through CardLink and checks bring-up: the
 * trace of steps the engine writes, the events it raises, the identity it reads, and that the card
 * records no violation. The parameterised cases vary the start mode, the input report length and
 * how the card answers the detect probe. The remaining tests cover a card that never asks for
 * sync, a silent card, a sync request mid-session and a command the card never answers.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/device/opcodes.h"
#include "support/card_link.h"

namespace t6::test {
namespace {

// The steps after detection in the order the engine traces them, spelled as the engine writes
// them; "mfiDecete" lines are the detect probes and are compared apart.
const std::vector<std::string> kBringUpTrace{"iPodAckSync",           "StartIdentification", "IdentificationAccepted",
                                             "StartEAProtocolSession", "getCpSerail",         "getpara"};

// A card that never answers the command keeps the engine at its step.
void NeverAnswer(CardLink& link, std::uint8_t command) {
  link.card.faults.dropReply = {std::numeric_limits<int>::max(), command};
}

// Drops every line equal to dropped and keeps the others in order.
std::vector<std::string> Without(const std::vector<std::string>& lines, const std::string& dropped) {
  std::vector<std::string> kept;
  for (const auto& line : lines) {
    if (line != dropped) kept.push_back(line);
  }
  return kept;
}

struct BringUpCase {
  const char* name;
  int startMode;
  std::size_t inputReportLength;
  sim::DetectAnswer answer;
};

class BringUp : public testing::TestWithParam<BringUpCase> {};

TEST_P(BringUp, ReachesTheCardsRecordsWithItsIdentity) {
  sim::CardConfig config;
  config.inputReportLength = GetParam().inputReportLength;
  config.detectAnswer = GetParam().answer;
  // The first text holds non-ASCII bytes, so the check below shows the texts come back byte for
  // byte.
  config.identity = {"\xC9\xF9\xBF\xA8 t6", "t6", "Oroval", "T6A0001", "1.0.4", "1.1"};
  CardLink link(config);

  link.Start(GetParam().startMode);
  // At most four ticks after Start, stopping as soon as the records event is seen.
  for (int tick = 0; tick < 4 && link.CountEvents(EV_RECORDS, 1) == 0; ++tick) link.TickAndPump();

  ASSERT_EQ(link.engine.CurrentStep(), kStepIdle);
  EXPECT_EQ(link.CountEvents(EV_SERIAL, 1), 1);
  EXPECT_EQ(link.CountEvents(EV_RECORDS, 1), 1);
  EXPECT_EQ(link.card.Violations(), std::vector<std::string>{});
  EXPECT_EQ(link.engine.Identity().texts, config.identity);
  EXPECT_EQ(link.CountEvents(EV_IDENTIFIED, 1), 1);
  ASSERT_FALSE(link.trace.lines.empty());
  EXPECT_EQ(link.trace.lines.front(), "mfiDecete");
  // A card that answers the probe with a sync request adds iPodAckSync first; with an echo or no
  // answer the engine still goes on at startup, and the trace starts at StartIdentification.
  const auto expected = GetParam().answer == sim::DetectAnswer::SyncRequest
                            ? kBringUpTrace
                            : std::vector<std::string>(kBringUpTrace.begin() + 1, kBringUpTrace.end());
  EXPECT_EQ(Without(link.trace.lines, "mfiDecete"), expected);
}

// Report lengths of 17, 33, 65 and 128 make the card cut its packets into different numbers of
// input reports; each test is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Card, BringUp,
    testing::Values(BringUpCase{"StartupSync", kStartModeAtStartup, 65, sim::DetectAnswer::SyncRequest},
                    BringUpCase{"ArrivalSync", kStartModeArrival, 65, sim::DetectAnswer::SyncRequest},
                    BringUpCase{"ArrivalSyncShortReports", kStartModeArrival, 17, sim::DetectAnswer::SyncRequest},
                    BringUpCase{"ArrivalSyncLongReports", kStartModeArrival, 128, sim::DetectAnswer::SyncRequest},
                    BringUpCase{"StartupEcho", kStartModeAtStartup, 65, sim::DetectAnswer::Echo},
                    BringUpCase{"StartupNoAnswer", kStartModeAtStartup, 33, sim::DetectAnswer::None}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// No ticks: on arrival the whole bring-up completes within Start, and each step appears once.
TEST(BringUpTrace, UndisturbedArrivalTracesEachStepOnce) {
  CardLink link;
  link.Start(kStartModeArrival);
  std::vector<std::string> expected{"mfiDecete"};
  expected.insert(expected.end(), kBringUpTrace.begin(), kBringUpTrace.end());
  EXPECT_EQ(link.trace.lines, expected);
}

// Unlike at startup, after arrival the engine waits at detection for a sync request that an
// echoing card never sends.
TEST(BringUpTrace, CardThatNeverAsksForSyncIsProbedForeverAfterArrival) {
  sim::CardConfig config;
  config.detectAnswer = sim::DetectAnswer::Echo;
  CardLink link(config);
  link.Start(kStartModeArrival);
  for (int tick = 0; tick < 10; ++tick) link.TickAndPump();
  EXPECT_EQ(link.engine.CurrentStep(), kStepDetect);
  EXPECT_EQ(Without(link.trace.lines, "mfiDecete"), std::vector<std::string>{});
  EXPECT_EQ(link.card.Violations(), std::vector<std::string>{});
}

TEST(BringUpTrace, SilentCardSeesWellFormedProbesOnly) {
  sim::CardConfig config;
  config.silent = true;
  CardLink link(config);
  link.Start(kStartModeAtStartup);
  for (int tick = 0; tick < 5; ++tick) link.TickAndPump();
  // Three detect probes, then three StartIdentification with no answer; the card's empty violation
  // list shows each was well-formed.
  EXPECT_EQ(link.trace.lines, (std::vector<std::string>{"mfiDecete", "mfiDecete", "mfiDecete", "StartIdentification",
                                                        "StartIdentification", "StartIdentification"}));
  EXPECT_EQ(link.card.Violations(), std::vector<std::string>{});
}

TEST(BringUpTrace, SyncRequestMidSessionStartsOverAtStepOne) {
  CardLink link;
  NeverAnswer(link, opcode::kGetPara);
  link.Start(kStartModeArrival);
  // Start alone reaches getpara, where the dropped reply keeps the engine.
  ASSERT_EQ(link.engine.CurrentStep(), kStepGetPara);
  link.trace.lines.clear();

  // Pump without a tick: the card's request alone makes the engine run the whole sequence again
  // and stop at getpara once more.
  link.card.SendSyncRequest();
  link.Pump();

  EXPECT_EQ(link.trace.lines, kBringUpTrace);
  EXPECT_EQ(link.engine.CurrentStep(), kStepGetPara);
  EXPECT_EQ(link.card.Violations(), std::vector<std::string>{});
}

TEST(BringUpTrace, UnansweredCommandIsSentAgainOnEveryTick) {
  CardLink link;
  NeverAnswer(link, opcode::kGetCpSerial);
  link.Start(kStartModeArrival);
  const auto commands = link.card.EaCommands().size();
  for (int tick = 0; tick < 3; ++tick) link.TickAndPump();
  // Exactly one more EA command per tick, and the last step traced is still getCpSerail.
  EXPECT_EQ(link.card.EaCommands().size(), commands + 3);
  EXPECT_EQ(link.trace.lines.back(), "getCpSerail");
  EXPECT_EQ(link.card.Violations(), std::vector<std::string>{});
}

}  // namespace
}  // namespace t6::test
