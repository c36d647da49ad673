/*
 * Drives the mfi engine inside an EngineHost with no real card. Identify sets the firmware
 * version, and ReceiveReply and Receive feed it card replies. The host's written, trace, events
 * and errors logs record what the engine sent, traced, raised and reported. The tests check
 * several things: the serial reply starts a parameter request in the format the firmware knows, a
 * parameter reply is split into reverb, settings and effects records, out-of-range values are
 * refused before anything is sent, and only some replies end a step. IdentifyAs clears the logs
 * after identifying, so each expectation sees only the traffic that follows.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "support/engine_host.h"

namespace t6::test {
namespace {

// A 22-byte settings record, used both inside card replies and as a record to send. The tests read
// byte 0 as mode (1) and byte 21 as noise_ctr (8).
const Bytes kAdvanced22{1, 0, 0, 0, 0, 5, 5, 5, 5, 0, 0, 0, 4, 0, 0, 1, 0, 0, 0, 1, 8, 8};

class DeviceCommands : public testing::Test {
 protected:
  void IdentifyAs(const std::string& version) {
    Identify(host, version);
    host.written.clear();
    host.trace.lines.clear();
    host.events.clear();
  }
  // Gives the command bytes EaCommand takes from the last write, such as {0x02, 0x02}, or nothing
  // if no write happened.
  Bytes LastCommand() const { return host.written.empty() ? Bytes{} : EaCommand(host.written.back()); }

  EngineHost host;
};

TEST_F(DeviceCommands, GetParaAsksForTheFormatTheFirmwareKnows) {
  // Firmware 1.0.1 and later are asked for format 2, while 1.0.0 and an empty version are asked
  // for format 1. The format is the second command byte.
  const std::pair<const char*, Bytes> cases[] = {
      {"1.0.4", {0x02, 0x02}}, {"1.0.1", {0x02, 0x02}}, {"1.0.0", {0x02, 0x01}}, {"", {0x02, 0x01}}};
  for (const auto& [version, payload] : cases) {
    IdentifyAs(version);
    // A 0x8A serial reply is what sets off the parameter request.
    ReceiveReply(host, {0x8A, 'S', 'N', 0});
    EXPECT_EQ(LastCommand(), payload) << version;
  }
}

TEST_F(DeviceCommands, SerialReplyRunsGetParaThenRaisesSerial) {
  IdentifyAs("1.0.4");
  Bytes reply{0x8A};
  // Forty serial bytes, cycling through the letters, which is more than the engine keeps.
  for (int i = 0; i < 40; ++i) reply.push_back(static_cast<std::uint8_t>('A' + i % 26));
  ReceiveReply(host, reply);

  EXPECT_EQ(host.engine.CurrentStep(), kStepGetPara);
  EXPECT_EQ(host.trace.lines, std::vector<std::string>{"getpara"});
  EXPECT_EQ(host.events, (std::vector<std::pair<int, int>>{{EV_STEP, STEP_SENT}, {EV_SERIAL, 1}}));
  // Only the first 30 of the 40 bytes after the 0x8A code are kept.
  EXPECT_EQ(host.engine.CpSerial(), std::string(reply.begin() + 1, reply.begin() + 31)) << "at most 30 bytes";

  ReceiveReply(host, {0x8A, 'X', 'Y', 0, 'Z'});
  EXPECT_EQ(host.engine.CpSerial(), "XY") << "the text ends at its first zero byte";
}

// reverb, texiaoIdx0 and advancedByte21 are the values the received records must hold. received
// says which of the three records the engine must mark as coming from the card.
struct ParameterReplyCase {
  const char* name;
  const char* version;
  Bytes reply;
  ReverbParams reverb;
  std::uint8_t texiaoIdx0;
  std::uint8_t advancedByte21;
  std::array<bool, 3> received;  // reverb, settings, effects
};

class ParameterReply : public DeviceCommands, public testing::WithParamInterface<ParameterReplyCase> {};

TEST_P(ParameterReply, FillsTheRecords) {
  IdentifyAs(GetParam().version);
  // An empty serial reply first puts the engine into its parameter request, as on a live link.
  ReceiveReply(host, {0x8A, 0});
  ReceiveReply(host, GetParam().reply);

  EXPECT_EQ(host.CountEvents(EV_RECORDS, 1), 1);
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(host.engine.CurrentStep(), kStepIdle);
  // The reverb records are compared through their raw bytes.
  EXPECT_EQ(Bytes(RecordBytes(host.engine.ReceivedReverb()).begin(), RecordBytes(host.engine.ReceivedReverb()).end()),
            Bytes(RecordBytes(GetParam().reverb).begin(), RecordBytes(GetParam().reverb).end()));
  EXPECT_EQ(host.engine.ReceivedAdvanced().noise_ctr, GetParam().advancedByte21);
  EXPECT_EQ(host.engine.ReceivedTexiao().texiaoIdx[0], GetParam().texiaoIdx0);
  const std::array<bool, 3> received = {host.engine.RecordReceived(RecordKind::kReverb),
                                        host.engine.RecordReceived(RecordKind::kAdvanced),
                                        host.engine.RecordReceived(RecordKind::kTexiao)};
  EXPECT_EQ(received, GetParam().received) << "only what the card sent counts as the card's";
}

// Takes the first length bytes of kAdvanced22 and pads them with 0x77 up to padTo, so any bytes
// the engine should skip stand out. For example, Advanced(22, 24) is the full record followed by
// two 0x77 bytes.
Bytes Advanced(std::size_t length, std::size_t padTo) {
  Bytes bytes(kAdvanced22.begin(), kAdvanced22.begin() + static_cast<std::ptrdiff_t>(length));
  bytes.resize(padTo, 0x77);
  return bytes;
}

// In format 2, a 0x83 reply gives three lengths (reverb, settings, effects), then the parts in
// that order. Format 1 has no reverb length or part, so the reverb stays zero and is not marked
// received. A 0x82 reply carries a reverb record alone. In the effects part {5, 7, 2, 3, 4}, the
// second byte is texiaoIdx[0].
INSTANTIATE_TEST_SUITE_P(
    DeviceCommands, ParameterReply,
    testing::Values(
        ParameterReplyCase{"Format2", "1.0.4", Concat({{0x83, 4, 22, 5}, {8, 10, 11, 12}, Advanced(22, 22), {5, 7, 2, 3, 4}}),
                           {8, 10, 11, 12}, 7, 8, {true, true, true}},
        ParameterReplyCase{"Format1NoReverb", "1.0.0", Concat({{0x83, 22, 5}, Advanced(22, 22), {5, 9, 2, 3, 4}}),
                           {0, 0, 0, 0}, 9, 8, {false, true, true}},
        // An older card sends 18 settings bytes; the rest of the record reads as zeros.
        ParameterReplyCase{"ShortSettingsPart", "1.0.3", Concat({{0x83, 4, 18, 5}, {1, 2, 3, 4}, Advanced(18, 18), {5, 6, 2, 3, 4}}),
                           {1, 2, 3, 4}, 6, 0, {true, true, true}},
        // Only 22 bytes of a 24-byte part are taken; the effects part still starts behind all 24.
        ParameterReplyCase{"LongSettingsPart", "1.0.4", Concat({{0x83, 4, 24, 5}, {8, 10, 11, 12}, Advanced(22, 24), {5, 3, 2, 3, 4}}),
                           {8, 10, 11, 12}, 3, 8, {true, true, true}},
        ParameterReplyCase{"ReverbOnly", "1.0.4", {0x82, 3, 4, 5, 6}, {3, 4, 5, 6}, 0, 0, {true, false, false}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// error is the single message host.errors must hold. advancedStored says whether the settings
// record must still count as received.
struct RejectionCase {
  const char* name;
  Bytes reply;
  std::string error;
  bool advancedStored;
};

class RejectedParameters : public DeviceCommands, public testing::WithParamInterface<RejectionCase> {};

TEST_P(RejectedParameters, AreReportedAndNeverStored) {
  IdentifyAs("1.0.4");
  ReceiveReply(host, {0x8A, 0});
  ASSERT_EQ(host.engine.CurrentStep(), kStepGetPara);
  ReceiveReply(host, GetParam().reply);

  EXPECT_EQ(host.errors, std::vector<std::string>{GetParam().error});
  EXPECT_EQ(host.CountEvents(EV_RECORDS, 1), 0);
  EXPECT_EQ(host.engine.CurrentStep(), kStepIdle);
  // Even a refused reply counts as a parameter reply received.
  EXPECT_TRUE(host.engine.ParamsReceived());
  EXPECT_EQ(host.engine.ReceivedAdvanced().mode, GetParam().advancedStored ? 1 : 0);
  EXPECT_EQ(host.engine.RecordReceived(RecordKind::kAdvanced), GetParam().advancedStored);
  EXPECT_FALSE(host.engine.RecordReceived(RecordKind::kTexiao));
}

// Each case differs from a good reply in one place. The reverb case has a zero second reverb byte.
// The settings case ends in two 0x77 pad bytes. The effects case has texiaoIdx[0] set to 0. The
// truncated case stops inside the reverb part. Only the effects case leaves the settings record
// stored.
INSTANTIATE_TEST_SUITE_P(
    DeviceCommands, RejectedParameters,
    testing::Values(
        RejectionCase{"Reverb", Concat({{0x83, 4, 22, 5}, {8, 0, 11, 12}, kAdvanced22, {5, 1, 2, 3, 4}}),
                      "收到的参数错误（-2）", false},
        RejectionCase{"Settings", Concat({{0x83, 4, 22, 5}, {8, 10, 11, 12}, Advanced(20, 22), {5, 1, 2, 3, 4}}),
                      "收到的高级设置错误（-21）", false},
        RejectionCase{"Effects", Concat({{0x83, 4, 22, 5}, {8, 10, 11, 12}, kAdvanced22, {5, 0, 2, 3, 4}}),
                      "收到的特效错误（-2）", true},
        RejectionCase{"Truncated", {0x83, 4, 22, 5, 8}, "收到的参数错误（-2）", false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(DeviceCommands, ParameterReplyLeavesAPendingSettingPending) {
  IdentifyAs("1.0.4");
  AdvancedParams params{};
  // SetAdvanced returns 0 and moves the engine into its setting step before any parameter reply
  // arrives.
  ASSERT_EQ(host.engine.SetAdvanced(params), 0);
  // A good parameter reply does not end the pending setting step.
  ReceiveReply(host, Concat({{0x83, 4, 22, 5}, {8, 10, 11, 12}, kAdvanced22, {5, 1, 2, 3, 4}}));
  EXPECT_EQ(host.engine.CurrentStep(), kStepSetAdvanced);
  // The same reply with texiaoIdx[0] set to 0 is refused, and after it the engine is idle.
  ReceiveReply(host, Concat({{0x83, 4, 22, 5}, {8, 10, 11, 12}, kAdvanced22, {5, 0, 2, 3, 4}}));
  EXPECT_EQ(host.engine.CurrentStep(), kStepIdle);
}

// The report's two bytes, low first, count hundredths of a volt; the step goes on as it was.
TEST_F(DeviceCommands, BatteryReportTellsItsHundredthsOfAVoltOnly) {
  IdentifyAs("1.0.4");
  ReceiveReply(host, {0x8A, 0});
  // After the 0x81 code, the low byte 0x81 (129) and high byte 0x01 (256) add to 385 hundredths,
  // which is 3.85 V.
  ReceiveReply(host, {0x81, 0x81, 0x01});
  EXPECT_EQ(host.CountEvents(EV_BATTERY, 385), 1);
  EXPECT_EQ(host.engine.CurrentStep(), kStepGetPara);
}

// send calls one setter. command is the bytes it must write, step is the step it must enter, and
// trace is its first trace line.
struct SettingCase {
  const char* name;
  const char* version;
  std::function<void(mfi&)> send;
  Bytes command;
  std::uint8_t step;
  const char* trace;
};

class Setting : public DeviceCommands, public testing::WithParamInterface<SettingCase> {};

TEST_P(Setting, GoesOutAtOnceAndEndsOnTheAcknowledgement) {
  IdentifyAs(GetParam().version);
  GetParam().send(host.engine);
  EXPECT_EQ(LastCommand(), GetParam().command);
  EXPECT_EQ(host.engine.CurrentStep(), GetParam().step);
  EXPECT_EQ(host.trace.lines.front(), GetParam().trace);

  // The acknowledgement alone returns the setting step to idle, with no parameter reply needed.
  host.Receive(Chunk(CardAck(0x55)));
  EXPECT_EQ(host.engine.CurrentStep(), kStepIdle);
}

// Fills a settings record with kAdvanced22 by copying into the record's byte view.
AdvancedParams AdvancedRecord() {
  AdvancedParams params{};
  std::copy(kAdvanced22.begin(), kAdvanced22.end(), RecordBytes(params).begin());
  return params;
}

// SetAdvanced sends all 22 bytes to firmware 1.0.4 but only the first 18 to 1.0.3. Mix and charge
// send 0x01 0xFF for on and 0x00 0x00 for off.
INSTANTIATE_TEST_SUITE_P(
    DeviceCommands, Setting,
    testing::Values(
        SettingCase{"SetPara", "1.0.4", [](mfi& e) { e.SetPara({16, 20, 1, 2}); }, {0x01, 16, 20, 1, 2}, kStepSetPara,
                    "setpara"},
        SettingCase{"SetAdvancedNew", "1.0.4", [](mfi& e) { e.SetAdvanced(AdvancedRecord()); },
                    Concat({{0x04}, kAdvanced22}), kStepSetAdvanced, "SetAdvanced"},
        SettingCase{"SetAdvancedOld", "1.0.3", [](mfi& e) { e.SetAdvanced(AdvancedRecord()); },
                    Concat({{0x04}, Bytes(kAdvanced22.begin(), kAdvanced22.begin() + 18)}), kStepSetAdvanced,
                    "SetAdvanced"},
        SettingCase{"SetTexiao", "1.0.4", [](mfi& e) { e.SetTexiao({9, {1, 36, 2, 3}}); }, {0x05, 9, 1, 36, 2, 3},
                    kStepSetTexiao, "SetTexiao"},
        SettingCase{"MixOn", "1.0.4", [](mfi& e) { e.SetMix(1); }, {0x1A, 0x01, 0xFF}, kStepSetMix, "setmix"},
        SettingCase{"MixOff", "1.0.4", [](mfi& e) { e.SetMix(0); }, {0x1A, 0x00, 0x00}, kStepSetMix, "setmix"},
        SettingCase{"ChargeOn", "1.0.4", [](mfi& e) { e.SetCharge(1); }, {0x1B, 0x01, 0xFF}, kStepSetCharge,
                    "setcharge"},
        SettingCase{"ChargeOff", "1.0.4", [](mfi& e) { e.SetCharge(0); }, {0x1B, 0x00, 0x00}, kStepSetCharge,
                    "setcharge"},
        SettingCase{"TryListen", "1.0.4", [](mfi& e) { e.TryListen(36); }, {0x07, 36}, kStepTryListen,
                    "TXTryListen"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(DeviceCommands, RefusedValuesSendNothing) {
  IdentifyAs("1.0.4");
  const auto step = host.engine.CurrentStep();
  AdvancedParams advanced = AdvancedRecord();
  // noise_ctr 17 is refused with -22. The effects call below, with 37 in its third index, is
  // refused with -4.
  advanced.noise_ctr = 17;
  EXPECT_EQ(host.engine.SetAdvanced(advanced), -22);
  EXPECT_EQ(host.engine.SetTexiao({0, {1, 1, 37, 1}}), -4);
  host.engine.SetPara({0, 0, 1, 1});
  host.engine.SetMix(2);
  host.engine.SetCharge(-1);
  // TryListen takes 36 in the Setting cases but refuses 0 and 37 here.
  host.engine.TryListen(0);
  host.engine.TryListen(37);
  // No write, no trace line and no change of step for any refused value.
  EXPECT_TRUE(host.written.empty());
  EXPECT_TRUE(host.trace.lines.empty());
  EXPECT_EQ(host.engine.CurrentStep(), step);
}

// Each SetPara traces "setpara", then mfiSetPara with a count of the earlier calls since the last
// Reset: 0, then 1, then 0 again after Reset. No identify is needed for these lines.
TEST_F(DeviceCommands, SetParaCountsItsTraceLinesUntilReset) {
  host.engine.SetPara({1, 1, 1, 1});
  host.engine.SetPara({2, 1, 1, 1});
  host.engine.Reset();
  host.engine.SetPara({3, 1, 1, 1});
  EXPECT_EQ(host.trace.lines, (std::vector<std::string>{"setpara", "mfiSetPara(0)", "setpara", "mfiSetPara(1)",
                                                        "setpara", "mfiSetPara(0)"}));
}

TEST_F(DeviceCommands, OnlySettingStepsEndOnAnAcknowledgement) {
  IdentifyAs("1.0.4");
  ReceiveReply(host, {0x8A, 0});
  // While the parameter request is pending, this acknowledgement leaves the step as it was.
  host.Receive(Chunk(CardAck(0x56)));
  EXPECT_EQ(host.engine.CurrentStep(), kStepGetPara);
}

TEST_F(DeviceCommands, ResetClearsParamsReceived) {
  ReceiveReply(host, {0x82, 3, 4, 5, 6});
  EXPECT_TRUE(host.engine.ParamsReceived());
  EXPECT_TRUE(host.engine.RecordReceived(RecordKind::kReverb));
  host.engine.Reset();
  EXPECT_FALSE(host.engine.ParamsReceived());
  EXPECT_FALSE(host.engine.RecordReceived(RecordKind::kReverb)) << "the copy is from an earlier link";
}

TEST_F(DeviceCommands, UnknownReplyIsIgnored) {
  IdentifyAs("1.0.4");
  ReceiveReply(host, {0x8A, 0});
  // The log is cleared after the serial reply, so the single write seen is the answer to the
  // unknown reply.
  host.written.clear();
  ReceiveReply(host, {0x55, 1, 2, 3});
  EXPECT_EQ(host.engine.CurrentStep(), kStepGetPara);
  ASSERT_EQ(host.written.size(), 1u);
  EXPECT_EQ(host.written[0].size(), kHeaderLength) << "only the bare acknowledgement goes out";
}

}  // namespace
}  // namespace t6::test
