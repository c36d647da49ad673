/*
 * Drives the link engine through EngineHost with no card behind it: the test feeds card packets by
 * hand, ticks the step timer and checks what the engine wrote, traced and raised. The start mode
 * set before StartLink decides whether probing ends after three detect sequences or goes on.
 */
#include <gtest/gtest.h>

#include "support/engine_host.h"

namespace t6::test {
namespace {

const Bytes kDetect(kDetectSequence.begin(), kDetectSequence.end());

// Maps each written packet to its session byte, with 0xFF marking a whole detect sequence, so a
// run of probes reads as a vector of 0xFF.
std::vector<std::uint8_t> SessionsWritten(const EngineHost& host) {
  std::vector<std::uint8_t> sessions;
  for (const auto& packet : host.written) sessions.push_back(packet == kDetect ? 0xFF : packet[offset::kSession]);
  return sessions;
}

// StartLink writes the first packet and each tick one more: 1 + 5 = 6 writes, the first three
// detect sequences and the last three the same identification packet.
TEST(StepMachine, SilentCardAtStartupGetsThreeDetectSequencesThenIdentificationOnEveryTick) {
  EngineHost host;
  host.engine.SetStartMode(kStartModeAtStartup);
  host.engine.StartLink();
  for (int tick = 0; tick < 5; ++tick) host.Tick();

  ASSERT_EQ(host.written.size(), 6u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(host.written[i], kDetect) << "write " << i;
  for (int i = 3; i < 6; ++i) EXPECT_EQ(host.written[i], host.written[3]) << "write " << i;
  EXPECT_EQ(host.written[3][offset::kSession], kSessionControl);
  EXPECT_EQ(host.trace.lines, (std::vector<std::string>{"mfiDecete", "mfiDecete", "mfiDecete", "StartIdentification",
                                                        "StartIdentification", "StartIdentification"}));
  EXPECT_EQ(host.CountEvents(EV_STEP, STEP_SENT), 6);
}

// After arrival the engine never leaves detection: StartLink plus 20 ticks gives 21 probes, all
// counted.
TEST(StepMachine, SilentCardAfterArrivalIsProbedWithoutEnd) {
  EngineHost host;
  host.engine.SetStartMode(kStartModeArrival);
  host.engine.StartLink();
  for (int tick = 0; tick < 20; ++tick) host.Tick();

  EXPECT_EQ(SessionsWritten(host), std::vector<std::uint8_t>(21, 0xFF));
  EXPECT_EQ(host.engine.ProbeCount(), 21);
  EXPECT_EQ(host.engine.CurrentStep(), kStepDetect);
}

// A fresh engine is idle, yet its tick still raises STEP_SENT.
TEST(StepMachine, IdleStepSendsNothingAndTracesNothing) {
  EngineHost host;
  host.Tick();
  EXPECT_TRUE(host.written.empty());
  EXPECT_TRUE(host.trace.lines.empty());
  EXPECT_EQ(host.events, (std::vector<std::pair<int, int>>{{EV_STEP, STEP_SENT}}));
}

TEST(StepMachine, SynchronisationResetsTheProbeCount) {
  EngineHost host;
  host.engine.SetStartMode(kStartModeArrival);
  host.engine.StartLink();
  host.Tick();
  // StartLink's probe plus one tick's probe.
  ASSERT_EQ(host.engine.ProbeCount(), 2);
  host.Receive(Chunk(CardSyncRequest()));
  EXPECT_EQ(host.engine.ProbeCount(), 0);
  EXPECT_EQ(host.engine.CurrentStep(), kStepLinkSync);
  EXPECT_EQ(host.trace.lines.back(), "iPodAckSync");
}

TEST(Reset, KeepsStartModeAndPendingPacketAndEmptiesTheIdentity) {
  EngineHost host;
  host.engine.SetStartMode(kStartModeArrival);
  host.engine.OnPacket(CardAck(0x20, 0x33));
  host.engine.OnPacket(CardPacket(kControlAck, 0x21, 0x34, kSessionControl,
                                  ControlMessage(kMessageIdentificationInformation, Parameter(0, Text("Ventra")))));
  ASSERT_EQ(host.engine.Identity().name(), "Ventra");
  host.engine.BuildEaPacket(Bytes{0x0A});
  const Bytes pending(host.engine.PendingPacket().begin(), host.engine.PendingPacket().end());
  const auto eventsBefore = host.events.size();

  // The sequence number goes back to 1 and the acknowledgement to 0, while the EA packet built
  // before stays pending.
  host.engine.Reset();

  EXPECT_EQ(host.engine.StartMode(), kStartModeArrival);
  EXPECT_EQ(host.engine.CurrentStep(), kStepIdle);
  EXPECT_EQ(host.engine.SequenceNumber(), 1);
  EXPECT_EQ(host.engine.AcknowledgementNumber(), 0);
  EXPECT_EQ(host.engine.ProbeCount(), 0);
  EXPECT_EQ(host.engine.Identity().name(), "");
  EXPECT_EQ(Bytes(host.engine.PendingPacket().begin(), host.engine.PendingPacket().end()), pending);
  EXPECT_EQ(host.events.size(), eventsBefore) << "reset raises no event";
}

TEST(StepMachine, TicksWithoutAnswerResendTheSamePacket) {
  EngineHost host;
  host.engine.OnPacket(CardSyncRequest());
  host.engine.OnPacket(CardAck(0x11, 0x01));  // step 2, StartIdentification built with seq 2
  host.Tick();
  host.Tick();
  ASSERT_EQ(host.written.size(), 4u);
  // Write 0 answered the sync request; write 1 is StartIdentification, and each tick with no
  // answer resends it unchanged.
  EXPECT_EQ(host.written[2], host.written[1]);
  EXPECT_EQ(host.written[3], host.written[1]);
  EXPECT_EQ(host.written[1][offset::kSequence], 2);
}

}  // namespace
}  // namespace t6::test
