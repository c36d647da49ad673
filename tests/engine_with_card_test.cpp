/*
 * These tests run the update engine against a simulated card through a CardLink, so each command
 * meets a card that answers and checks what it receives. Every test first brings the link up to
 * the card's records, then acts through the engine or arms the card's faults. It then drives
 * replies with Pump, and drives resends with Tick or with the card's clock. It judges the outcome
 * from the card's held state, the host's events and errors, the engine's step, and the card's list
 * of protocol violations.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/device/opcodes.h"
#include "core/update/update_checksum.h"
#include "support/card_link.h"
#include "support/test_image.h"

namespace t6::test {
namespace {

// Copies a record's raw bytes into a Bytes vector, so that whole records compare with EXPECT_EQ
// and a mismatch prints byte by byte.
template <typename Record>
Bytes BytesOf(const Record& record) {
  const auto bytes = RecordBytes(record);
  return Bytes(bytes.begin(), bytes.end());
}

class EngineWithCard : public testing::Test {
 protected:
  // Brings the link up to the card's records, as with a card present at start.
  void BringUp(sim::CardConfig config = {}) {
    // Each call makes a fresh link, so one test can bring up a card with its own config without
    // state from an earlier run.
    link = std::make_unique<CardLink>(std::move(config));
    link->Start(kStartModeAtStartup);
    // Bring-up counts as done only if exactly one EV_RECORDS event with value 1 was raised while
    // starting.
    ASSERT_EQ(link->CountEvents(EV_RECORDS, 1), 1);
    // Clearing events and trace here makes later counts and Traced() see only what the test itself
    // causes.
    link->events.clear();
    link->trace.lines.clear();
  }

  // Runs the write of `image` to its end: the card's replies at once, a tick whenever it is quiet.
  void Flash(const Bytes& image, int ticks = 5) {
    // The checksum is computed from the same image, so any refusal here comes from the engine's
    // own checks and not from a mismatch.
    ASSERT_TRUE(link->engine.StartUpdate(image, UpdateChecksum(image)));
    link->Pump(100000);
    // With ticks = 0 the loop never runs, so the write has to finish from the card's replies
    // alone; the default of 5 leaves room for resends after dropped or delayed replies.
    for (int tick = 0; tick < ticks && link->engine.CurrentStep() != kStepIdle; ++tick) {
      link->Tick();
      link->Pump(100000);
    }
  }

  // Matches a whole trace line exactly; a line that only contains the text does not count.
  bool Traced(const std::string& line) const {
    return std::find(link->trace.lines.begin(), link->trace.lines.end(), line) != link->trace.lines.end();
  }

  // Owned by the fixture and rebuilt by every BringUp call.
  std::unique_ptr<CardLink> link;
};

// config.advanced is left at its default, so the advanced comparison checks that the default
// record arrives unchanged.
TEST_F(EngineWithCard, BringUpEndsWithTheCardsRecords) {
  sim::CardConfig config;
  config.reverb = {3, 4, 5, 6};
  config.texiao = {7, {36, 1, 20, 9}};
  BringUp(config);
  EXPECT_EQ(BytesOf(link->engine.ReceivedReverb()), BytesOf(config.reverb));
  EXPECT_EQ(BytesOf(link->engine.ReceivedAdvanced()), BytesOf(config.advanced));
  EXPECT_EQ(BytesOf(link->engine.ReceivedTexiao()), BytesOf(config.texiao));
  EXPECT_EQ(link->engine.CurrentStep(), kStepIdle);
  EXPECT_EQ(link->engine.CpSerial(), config.cpSerial);
  // An empty list means the card saw nothing it takes as a breach of its protocol during bring-up.
  EXPECT_EQ(link->card.Violations(), std::vector<std::string>{});
}

TEST_F(EngineWithCard, OlderFirmwareGetsFormatOneAndShortSettings) {
  sim::CardConfig config;
  // An older firmware text makes the engine send the short settings record; the card lists a
  // violation if the length is wrong.
  config.identity[sim::kFirmwareVersionText] = "1.0.0";
  BringUp(config);
  AdvancedParams changed = link->engine.ReceivedAdvanced();
  changed.micVol = 9;
  ASSERT_EQ(link->engine.SetAdvanced(changed), 0);
  link->Pump();
  EXPECT_EQ(link->card.Advanced().micVol, 9);
  EXPECT_EQ(link->engine.CurrentStep(), kStepIdle);
  EXPECT_EQ(link->card.Violations(), std::vector<std::string>{}) << "18 bytes, as the card expects";
}

// One row per setting. send issues the command through the engine, and holds checks the virtual
// card after one Pump.
struct SettingCase {
  const char* name;
  std::function<void(mfi&)> send;
  std::function<bool(const sim::VirtualCard&)> holds;
};

class SettingOnCard : public EngineWithCard, public testing::WithParamInterface<SettingCase> {};

TEST_P(SettingOnCard, ChangesWhatTheCardHolds) {
  BringUp();
  GetParam().send(link->engine);
  link->Pump();
  EXPECT_TRUE(GetParam().holds(link->card));
  // The engine's step goes back to idle only once the card's acknowledgement has been handled, so
  // idle after a single Pump shows the reply came back.
  EXPECT_EQ(link->engine.CurrentStep(), kStepIdle) << "the card acknowledged it";
  EXPECT_EQ(link->card.Violations(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    EngineWithCard, SettingOnCard,
    testing::Values(
        SettingCase{"Reverb", [](mfi& e) { e.SetPara({16, 20, 1, 2}); },
                    [](const sim::VirtualCard& c) { return BytesOf(c.Reverb()) == Bytes{16, 20, 1, 2}; }},
        SettingCase{"Advanced",
                    [](mfi& e) {
                      AdvancedParams p = e.ReceivedAdvanced();
                      p.mode = 3, p.noise_ctr = 16;
                      e.SetAdvanced(p);
                    },
                    [](const sim::VirtualCard& c) { return c.Advanced().mode == 3 && c.Advanced().noise_ctr == 16; }},
        SettingCase{"Texiao", [](mfi& e) { e.SetTexiao({9, {36, 35, 34, 33}}); },
                    [](const sim::VirtualCard& c) { return BytesOf(c.Texiao()) == Bytes{9, 36, 35, 34, 33}; }},
        SettingCase{"MixOn", [](mfi& e) { e.SetMix(1); }, [](const sim::VirtualCard& c) { return c.MixOn(); }},
        SettingCase{"ChargeOn", [](mfi& e) { e.SetCharge(1); }, [](const sim::VirtualCard& c) { return c.ChargeOn(); }},
        SettingCase{"Play", [](mfi& e) { e.TryListen(17); },
                    [](const sim::VirtualCard& c) { return c.PlayedEffects() == std::vector<std::uint8_t>{17}; }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(EngineWithCard, BatteryReportReachesTheHost) {
  BringUp();
  // The value 412 should arrive unchanged as the value of exactly one EV_BATTERY event.
  link->card.SendBatteryReport(412);
  link->Pump();
  EXPECT_EQ(link->CountEvents(EV_BATTERY, 412), 1);
}

class ImageWrite : public EngineWithCard, public testing::WithParamInterface<std::size_t> {};

TEST_P(ImageWrite, LeavesTheCardHoldingExactlyTheImage) {
  BringUp();
  const Bytes image = Image(GetParam());
  // No ticks are given, so the whole image must go out on replies alone.
  Flash(image, 0);
  EXPECT_TRUE(link->card.UpdateCompleted());
  EXPECT_EQ(link->card.FirmwareImage(), image);
  EXPECT_EQ(link->CountEvents(EV_STEP, STEP_UPDATE_DONE), 1);
  // Each block carries at most 44 bytes, so the count is the ceiling of size over 44. For 100
  // bytes, (100+43)/44 = 3. For 98303 bytes, 98346/44 gives 2235, and 2235 × 44 = 98340 covers the
  // image.
  EXPECT_EQ(link->card.BlocksReceived(), (GetParam() + 43) / 44);
  EXPECT_EQ(link->engine.CurrentStep(), kStepIdle);
  EXPECT_EQ(link->card.Violations(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EngineWithCard, ImageWrite, testing::Values(100, 98303));

// arm sets up one fault. written says whether the image should end up on the card, errors lists
// the host error texts, and trace, when not null, is a line that must appear in the trace.
struct FaultCase {
  const char* name;
  std::function<void(sim::CardFaults&)> arm;
  bool written;
  std::vector<std::string> errors;
  const char* trace;
};

class InjectedFault : public EngineWithCard, public testing::WithParamInterface<FaultCase> {};

TEST_P(InjectedFault, EndsAsTheCardSaid) {
  BringUp();
  GetParam().arm(link->card.faults);
  const Bytes image = Image(1000);
  Flash(image);
  EXPECT_EQ(link->card.UpdateCompleted(), GetParam().written);
  EXPECT_EQ(link->CountEvents(EV_STEP, STEP_UPDATE_DONE), GetParam().written ? 1 : 0);
  // Only a refused start or a failed erase raises a host error in these cases; resends, block
  // errors and an unconfirmed end produce none.
  EXPECT_EQ(link->errors, GetParam().errors);
  EXPECT_EQ(link->engine.CurrentStep(), kStepIdle);
  if (GetParam().trace) {
    EXPECT_TRUE(Traced(GetParam().trace)) << GetParam().trace;
  }
  if (GetParam().written) {
    EXPECT_EQ(link->card.FirmwareImage(), image);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EngineWithCard, InjectedFault,
    testing::Values(
        FaultCase{"StartRefused", [](sim::CardFaults& f) { f.refuseUpdateStart.times = 1; }, false,
                  {"开始升级失败,0x05！"}, nullptr},
        FaultCase{"EraseFailed", [](sim::CardFaults& f) { f.failErase.times = 1; }, false, {"擦除失败,0x03！"},
                  nullptr},
        FaultCase{"BlockSentAgain", [](sim::CardFaults& f) { f.resendBlock = {1, 5, 0x02}; }, true, {},
                  "error3333!!!!!!!!!!!!!!!"},
        FaultCase{"BlockError", [](sim::CardFaults& f) { f.failBlock = {1, 5, 0x07}; }, true, {},
                  "error222!!!!!!!!!!!!!!!"},
        FaultCase{"OverNotConfirmed", [](sim::CardFaults& f) { f.denyUpdateOver.times = 1; }, false, {},
                  "CMD_UPDATE_OVER_OK(0x00)"},
        FaultCase{"FewerBytesTaken", [](sim::CardFaults& f) { f.shortBlocks = {1000, 30}; }, true, {}, nullptr},
        FaultCase{"BlockReplyDropped", [](sim::CardFaults& f) { f.dropReply = {1, opcode::kUpdateBlock}; }, true, {},
                  nullptr},
        // Held past the tick: the erase is sent again and its second answer carries the write on.
        FaultCase{"EraseReplyDelayed",
                  [](sim::CardFaults& f) { f.delayReply = {1, opcode::kUpdateErase, std::chrono::milliseconds(1500)}; },
                  true, {}, nullptr}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(EngineWithCard, DelayedReplyArrivesWhenTheCardsClockMovesOn) {
  BringUp();
  link->card.faults.delayReply = {1, opcode::kSetMix, std::chrono::milliseconds(300)};
  link->engine.SetMix(1);
  link->Pump();
  // The card holds its reply for 300 ms, so after the first Pump the engine is still waiting in
  // the mix step.
  EXPECT_EQ(link->engine.CurrentStep(), kStepSetMix);
  // Moving the card's clock releases the held reply; no tick is needed for the engine to reach
  // idle.
  link->card.AdvanceTime(std::chrono::milliseconds(300));
  link->Pump();
  EXPECT_EQ(link->engine.CurrentStep(), kStepIdle);
}

TEST_F(EngineWithCard, DroppedAcknowledgementIsCoveredByTheResend) {
  BringUp();
  link->card.faults.dropReply = {1, opcode::kSetCharge};
  link->engine.SetCharge(1);
  link->Pump();
  EXPECT_EQ(link->engine.CurrentStep(), kStepSetCharge);
  // The tick makes the engine send the charge command again, and the card's answer to that second
  // send ends the step.
  link->TickAndPump();
  EXPECT_EQ(link->engine.CurrentStep(), kStepIdle);
  EXPECT_TRUE(link->card.ChargeOn());
}

TEST_F(EngineWithCard, RecordOutOfRangeIsReportedAndNotTaken) {
  // A separate link is used instead of BringUp, because BringUp asserts the records event that
  // this fault must prevent.
  auto link2 = std::make_unique<CardLink>();
  link2->card.faults.recordOutOfRange = {1, RecordKind::kTexiao, 1, 0};
  link2->Start(kStartModeAtStartup);
  EXPECT_EQ(link2->errors, std::vector<std::string>{"收到的特效错误（-2）"});
  EXPECT_EQ(link2->CountEvents(EV_RECORDS, 1), 0);
  EXPECT_EQ(link2->engine.CurrentStep(), kStepIdle);
  // TexiaoParams is five bytes, so an untaken record stays as five zeros.
  EXPECT_EQ(BytesOf(link2->engine.ReceivedTexiao()), Bytes(5, 0)) << "nothing taken";
  EXPECT_EQ(BytesOf(link2->engine.ReceivedReverb()), BytesOf(link2->card.Reverb())) << "the parts before it stay";
}

}  // namespace
}  // namespace t6::test
