/*
 * Brings a simulated card up and drives it through its EA command set, checking each answer byte
 * for byte and the violations the card records. CardHost does the bring-up, then sends one command
 * per call, acknowledges each EA reply packet, and cuts each reply down to its opcode and payload
 * so that tests compare short byte vectors. Parameterized suites cover parameter replies by
 * firmware version, settings that are stored, malformed commands that must change nothing, battery
 * reports, the update sequence of start, erase, blocks and over, and one-shot faults armed through
 * the card's faults member. Most tests end by requiring an empty violation list, so any breach by
 * the host helpers fails them too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "core/device/opcodes.h"
#include "core/model/params.h"
#include "core/link/link_packet.h"
#include "sim/virtual_card.h"
#include "support/card_reports.h"

namespace t6::sim {
namespace {

using namespace std::chrono_literals;
using test::BareAck;
using test::Bytes;
using test::Drain;
using test::EaData;
using test::LinkSync;
using test::Message;
using test::Packet;
using test::Padded;
using test::Send;

using Answers = std::vector<Bytes>;

// A bare acknowledgement among a card's answers; an EA reply holds at least its opcode.
const Bytes kBareAck;
// An empty answer list, for when the card sends nothing at all; kBareAck instead counts as one
// answer.
const Answers kNothing;
// The empty violation list that most tests compare against at their end.
const std::vector<std::string> kNone;

// Concatenates the parts in order. Replies are built from a header and records this way, e.g.
// {0x83, 4, 22, 5} followed by the reverb, advanced and texiao records.
Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A card past bring-up, and a host that sends it one EA command at a time and acknowledges each
// EA packet it gets back, as the engine does.
class CardHost {
 public:
  // Delegates to the VirtualCard overload, so both constructors run the same bring-up.
  explicit CardHost(CardConfig config = {}) : CardHost(VirtualCard(std::move(config))) {}
  // Sends a link sync and the three bring-up messages with sequences 1 to 4, then drains and
  // discards what the card answered, so the first Command starts with an empty queue.
  explicit CardHost(VirtualCard link) : card(std::move(link)) {
    Send(card, LinkSync(NextSequence()));
    Send(card, Message(NextSequence(), kStartIdentificationMessage));
    Send(card, Message(NextSequence(), kIdentificationAcceptedMessage));
    Send(card, Message(NextSequence(), kStartEaSessionMessage));
    Drain(card);
  }

  // Returns only what the card answers by the time it is drained right after the send. A reply the
  // card holds back, such as one under faults.delayReply, turns up in a later TakeAnswers or
  // Command.
  Answers Command(const Bytes& command) {
    Send(card, EaData(NextSequence(), command));
    return TakeAnswers();
  }

  // The bytes of each EA reply the card has sent since, or kBareAck for a bare acknowledgement.
  Answers TakeAnswers() {
    // Reports come back in the order the card sent them, so a test can require a delayed reply to
    // come after an answer that overtook it.
    Answers answers;
    // Drain collects every pending report first; Read then acknowledges each EA report in that
    // order as it converts it.
    for (const Bytes& report : Drain(card)) answers.push_back(Read(report));
    return answers;
  }

  VirtualCard card;

 private:
  // The length is read big-endian from the report and must cover at least a header and fit in the
  // report. Otherwise the failure is recorded and a two-byte marker is returned so that the
  // comparison in the test fails as well.
  Bytes Read(const Bytes& report) {
    const std::size_t length = ReadBigEndian16(report, offset::kLength);
    if (length < kHeaderLength || length > report.size()) {
      ADD_FAILURE() << "a card answer that is no packet within one report";
      return {0xBA, 0xD0};
    }
    // Any packet outside the EA session stands as a bare acknowledgement and is itself not
    // acknowledged.
    if (report[offset::kSession] != kSessionEa) return kBareAck;
    // The acknowledgement reuses the last sequence the host sent without advancing it, and names
    // the report's own sequence.
    Send(card, BareAck(sequence_, report[offset::kSequence]));
    // The slice starts at the EA opcode and stops before the packet's last byte. In the first test
    // the payload {0x00, 0x01, 0x8A, ...} becomes an answer starting at 0x8A, which is
    // kSerialReply.
    return Bytes(report.begin() + static_cast<std::ptrdiff_t>(kEaOverhead - 1),
                 report.begin() + static_cast<std::ptrdiff_t>(length - 1));
  }

  // Pre-increment, so the first packet the host sends carries sequence 1; the 8-bit counter wraps
  // from 255 to 0.
  std::uint8_t NextSequence() { return ++sequence_; }

  std::uint8_t sequence_ = 0;
};

// A default configuration whose identity reports the given firmware version text. The cases below
// show "1.0.4" giving 22-byte advanced records and "1.0.3", "1.0.0" and "1.0" giving 18.
CardConfig Firmware(const char* version) {
  CardConfig config;
  config.identity[kFirmwareVersionText] = version;
  return config;
}

// The default configuration's records as they travel.
const Bytes kReverb{8, 10, 10, 10};
// 22 bytes, the advanced record on firmware that takes the full form.
const Bytes kAdvanced{1, 0, 0, 0, 0, 5, 5, 5, 5, 0, 0, 0, 4, 0, 0, 1, 0, 0, 0, 0, 8, 4};
// The first 18 bytes, the advanced record on firmware before 1.0.4.
const Bytes kAdvancedShort(kAdvanced.begin(), kAdvanced.begin() + 18);
// Five bytes, so a format-2 parameter header reads {4, 22, 5} for the reverb, advanced and texiao
// lengths.
const Bytes kTexiao{5, 1, 2, 3, 4};

// Opcode 0x8A, the default twelve-character serial, and a terminating zero because twelve
// characters leave room for one.
const Bytes kSerialReply{0x8A, 'T', '6', 'C', 'P', '2', '0', '2', '6', '0', '0', '0', '1', 0x00};
// setMix switched on, spelled 0x01 0xFF. The cases below accept only that pair and 0x00 0x00; any
// other spelling is a violation.
const Bytes kMixOn{0x1A, 0x01, 0xFF};

// The card here is opened with only the EA session message, with no link sync or identification
// before it.
TEST(VirtualCardCommands, RepliesInOneEaPacketThatTheHostAcknowledges) {
  VirtualCard card;
  Send(card, Message(0x01, kStartEaSessionMessage));
  Drain(card);

  // Asks for the serial with sequence 0x07.
  Send(card, EaData(0x07, {opcode::kGetCpSerial}));

  // One packet, which carries the EA session number, acknowledges the host's 0x07 and has the
  // card's own sequence 0x22. Its payload is {0x00, 0x01} ahead of the serial reply.
  EXPECT_EQ(Drain(card),
            Answers{Padded(Packet(kControlAck, 0x22, 0x07, kSessionEa, Joined({{0x00, 0x01}, kSerialReply})))})
      << "the reply alone, no bare acknowledgement before it";
  // The host acknowledges the card's 0x22 with its next sequence, 0x08; a wrong acknowledgement
  // would show up as a violation.
  Send(card, BareAck(0x08, 0x22));
  EXPECT_EQ(card.Violations(), kNone);
}

// One serial setting and the exact getCpSerial reply it must produce.
struct SerialCase {
  const char* name;
  std::string serial;
  Bytes reply;
};

class CardSerial : public testing::TestWithParam<SerialCase> {};

// The cases show the room is 30 bytes: a 30-character serial goes out with no zero, and an empty
// one as the zero alone.
TEST_P(CardSerial, EndsInAZeroOnlyWhenShorterThanItsRoom) {
  CardConfig config;
  config.cpSerial = GetParam().serial;
  CardHost host(config);

  EXPECT_EQ(host.Command({opcode::kGetCpSerial}), Answers{GetParam().reply});
  EXPECT_EQ(host.card.Violations(), kNone);
}

// Each case's name field becomes the test's suffix through the lambda.
INSTANTIATE_TEST_SUITE_P(VirtualCard, CardSerial,
                         testing::Values(SerialCase{"Default", "T6CP20260001", kSerialReply},
                                         SerialCase{"ThirtyBytes", std::string(30, '9'),
                                                    Joined({{0x8A}, Bytes(30, '9')})},
                                         SerialCase{"Empty", "", {0x8A, 0x00}}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// format is the argument byte of getpara; reply is the full answer from its opcode on.
struct ParameterCase {
  const char* name;
  CardConfig config;
  std::uint8_t format;
  Bytes reply;
};

class CardParameters : public testing::TestWithParam<ParameterCase> {};

// Builds the host on the case's configuration, so the firmware version is known before the
// command.
TEST_P(CardParameters, ComeInTheCardsFormatWithTheSettingsTheFirmwareKnows) {
  CardHost host(GetParam().config);

  EXPECT_EQ(host.Command({opcode::kGetPara, GetParam().format}), Answers{GetParam().reply});
  EXPECT_EQ(host.card.Violations(), kNone);
}

// Firmware with a forced parameter reply shape, to show the reply shape overrides what the host
// asked for.
CardConfig Replying(ParameterReply reply, const char* version) {
  CardConfig config = Firmware(version);
  config.parameterReply = reply;
  return config;
}

// Format 2 answers 0x83 with three lengths and then reverb, advanced and texiao; format 1 leaves
// out reverb and its length. ReverbOnly answers 0x82 with the reverb record alone, whatever format
// was asked. Format1 answers format 1 even when format 2 was asked. Firmware "1.0" counts as old,
// giving 18 advanced bytes.
INSTANTIATE_TEST_SUITE_P(VirtualCard, CardParameters,
                         testing::Values(ParameterCase{"Format2Firmware104", Firmware("1.0.4"), 2,
                                                       Joined({{0x83, 4, 22, 5}, kReverb, kAdvanced, kTexiao})},
                                         ParameterCase{"Format1Firmware104", Firmware("1.0.4"), 1,
                                                       Joined({{0x83, 22, 5}, kAdvanced, kTexiao})},
                                         ParameterCase{"Format2Firmware103", Firmware("1.0.3"), 2,
                                                       Joined({{0x83, 4, 18, 5}, kReverb, kAdvancedShort, kTexiao})},
                                         ParameterCase{"Format1Firmware103", Firmware("1.0.3"), 1,
                                                       Joined({{0x83, 18, 5}, kAdvancedShort, kTexiao})},
                                         ParameterCase{"UnreadableVersionIsOld", Firmware("1.0"), 1,
                                                       Joined({{0x83, 18, 5}, kAdvancedShort, kTexiao})},
                                         ParameterCase{"ReverbOnlyFirmware104",
                                                       Replying(ParameterReply::ReverbOnly, "1.0.4"), 2,
                                                       Joined({{0x82}, kReverb})},
                                         ParameterCase{"ReverbOnlyFirmware100",
                                                       Replying(ParameterReply::ReverbOnly, "1.0.0"), 1,
                                                       Joined({{0x82}, kReverb})},
                                         ParameterCase{"Format1AskedFor2Firmware104",
                                                       Replying(ParameterReply::Format1, "1.0.4"), 2,
                                                       Joined({{0x83, 22, 5}, kAdvanced, kTexiao})},
                                         ParameterCase{"Format1Firmware100", Replying(ParameterReply::Format1, "1.0.0"),
                                                       1, Joined({{0x83, 18, 5}, kAdvancedShort, kTexiao})}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Copies RecordBytes' result into Bytes so it compares directly with expected vectors.
template <typename Record>
Bytes BytesOf(const Record& record) {
  const auto bytes = RecordBytes(record);
  return Bytes(bytes.begin(), bytes.end());
}

// These accessors let a case name which piece of card state to read back after its command.
Bytes ReverbOf(const VirtualCard& card) { return BytesOf(card.Reverb()); }
Bytes AdvancedOf(const VirtualCard& card) { return BytesOf(card.Advanced()); }
Bytes TexiaoOf(const VirtualCard& card) { return BytesOf(card.Texiao()); }
// The switch as one byte, 0 or 1.
Bytes MixOf(const VirtualCard& card) { return {card.MixOn()}; }
Bytes ChargeOf(const VirtualCard& card) { return {card.ChargeOn()}; }
// Every effect played so far, in order.
Bytes EffectsOf(const VirtualCard& card) { return card.PlayedEffects(); }

// Everything a setting command could change, so one comparison shows whether a bad command left
// the card as it was.
Bytes AllSettingsOf(const VirtualCard& card) {
  return Joined({ReverbOf(card), AdvancedOf(card), TexiaoOf(card), MixOf(card), ChargeOf(card), EffectsOf(card)});
}

// Every field at the top of its range.
const Bytes kAdvancedHighest{3, 9, 9, 9, 9, 9, 9, 9, 9, 1, 1, 11, 8, 1, 1, 1, 1, 1, 1, 1, 16, 16};
// The first 18 bytes, the highest values on old firmware.
const Bytes kAdvancedHighestShort(kAdvancedHighest.begin(), kAdvancedHighest.begin() + 18);

// Both switches on, so the Off cases below show a real change.
CardConfig SwitchedOn() {
  CardConfig config;
  config.mixOn = true;
  config.chargeOn = true;
  return config;
}

// stored reads back the state the command should set, and expected is what it must read.
struct SettingCase {
  const char* name;
  CardConfig config;
  Bytes command;
  Bytes (*stored)(const VirtualCard&);
  Bytes expected;
};

class CardSetting : public testing::TestWithParam<SettingCase> {};

// A setting command gets only a bare acknowledgement, never an EA reply.
TEST_P(CardSetting, IsStoredAndAcknowledgedBare) {
  CardHost host(GetParam().config);

  EXPECT_EQ(host.Command(GetParam().command), Answers{kBareAck});
  EXPECT_EQ(GetParam().stored(host.card), GetParam().expected);
  EXPECT_EQ(host.card.Violations(), kNone);
}

// On firmware 1.0.3 an 18-byte advanced record leaves the last four fields as they were, here the
// default {0, 0, 8, 4}, which are the last four of kAdvanced. Each switch case starts from the
// opposite state so that it shows a change.
INSTANTIATE_TEST_SUITE_P(VirtualCard, CardSetting,
                         testing::Values(SettingCase{"Reverb", {}, {0x01, 16, 20, 1, 20}, ReverbOf, {16, 20, 1, 20}},
                                         SettingCase{"Advanced", Firmware("1.0.4"), Joined({{0x04}, kAdvancedHighest}),
                                                     AdvancedOf, kAdvancedHighest},
                                         SettingCase{"AdvancedOnOldFirmwareKeepsTheLastFour", Firmware("1.0.3"),
                                                     Joined({{0x04}, kAdvancedHighestShort}), AdvancedOf,
                                                     Joined({kAdvancedHighestShort, {0, 0, 8, 4}})},
                                         SettingCase{
                                             "Texiao", {}, {0x05, 9, 36, 1, 36, 1}, TexiaoOf, {9, 36, 1, 36, 1}},
                                         SettingCase{"MixOn", {}, kMixOn, MixOf, {1}},
                                         SettingCase{"MixOff", SwitchedOn(), {0x1A, 0x00, 0x00}, MixOf, {0}},
                                         SettingCase{"ChargeOn", {}, {0x1B, 0x01, 0xFF}, ChargeOf, {1}},
                                         SettingCase{"ChargeOff", SwitchedOn(), {0x1B, 0x00, 0x00}, ChargeOf, {0}},
                                         SettingCase{"Effect", {}, {0x07, 36}, EffectsOf, {36}}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Reverb and texiao come back as written, while the untouched advanced record stays at its
// default.
TEST(VirtualCardCommands, ParameterReplyCarriesWhatWasStored) {
  CardHost host;
  host.Command({0x01, 0, 1, 2, 3});
  host.Command({0x05, 0, 36, 35, 34, 33});

  EXPECT_EQ(host.Command({opcode::kGetPara, 2}),
            Answers{Joined({{0x83, 4, 22, 5}, {0, 1, 2, 3}, kAdvanced, {0, 36, 35, 34, 33}})});
  EXPECT_EQ(host.card.Violations(), kNone);
}

// The settings and the effects played are the card's, the packets and the commands taken are the
// link's: a link made anew on the card's store, as when the card brings its link up again, answers
// from what the link before it was told.
TEST(VirtualCardCommands, ANewLinkOnTheCardsStoreAnswersFromWhatTheOneBeforeWasTold) {
  // One store shared by two links; settings and played effects live in the store.
  const auto store = std::make_shared<CardStore>(CardConfig{});
  // The first link sets reverb and plays effect 36.
  CardHost before{VirtualCard(store)};
  EXPECT_EQ(before.Command({0x01, 0, 1, 2, 3}), Answers{kBareAck});
  EXPECT_EQ(before.Command({0x07, 36}), Answers{kBareAck});

  // A second bring-up on the same store, as when the card brings its link up again.
  CardHost after{VirtualCard(store)};

  EXPECT_EQ(after.Command({opcode::kGetPara, 2}),
            Answers{Joined({{0x83, 4, 22, 5}, {0, 1, 2, 3}, kAdvanced, kTexiao})});
  // The effect played through the first link is still listed.
  EXPECT_EQ(after.card.PlayedEffects(), Bytes{36});
  // The command log is the link's own: it holds only the getpara sent through this link.
  EXPECT_EQ(after.card.EaCommands(), std::vector<Bytes>{Bytes({opcode::kGetPara, 2})});
  EXPECT_EQ(before.card.Violations(), kNone);
  EXPECT_EQ(after.card.Violations(), kNone);
}

// A command the card must reject and a substring of the violation text it must record.
struct BadCommandCase {
  const char* name;
  CardConfig config;
  Bytes command;
  const char* violation;  // a telling part of the text
};

class CardBadCommand : public testing::TestWithParam<BadCommandCase> {};

// Takes a snapshot before the command; afterwards there must be exactly one violation naming the
// fault, and the snapshot must be unchanged.
TEST_P(CardBadCommand, IsAViolationAcknowledgedBareAndChangesNothing) {
  CardHost host(GetParam().config);
  const Bytes before = AllSettingsOf(host.card);

  EXPECT_EQ(host.Command(GetParam().command), Answers{kBareAck});

  ASSERT_EQ(host.card.Violations().size(), 1u);
  // The full violation text goes into the failure message, so a mismatch shows what the card said.
  EXPECT_NE(host.card.Violations()[0].find(GetParam().violation), std::string::npos) << host.card.Violations()[0];
  EXPECT_EQ(AllSettingsOf(host.card), before);
}

// A copy of bytes with the byte at `at` replaced; at must be inside the vector.
Bytes With(Bytes bytes, std::size_t at, std::uint8_t value) {
  bytes[at] = value;
  return bytes;
}

// Argument counts are checked before values, so ReverbShort reports 3 bytes against an expected 4.
// Range checks name the field, its value and its bounds. In NoiseCtrAboveRange byte 21, the last
// advanced field, is set to 17. Opcodes outside the command set, including the reply opcode 0x83,
// are unknown commands.
INSTANTIATE_TEST_SUITE_P(
    VirtualCard, CardBadCommand,
    testing::Values(
        BadCommandCase{"ReverbShort", {}, {0x01, 8, 10, 10}, "reverb record of 3 argument bytes, expected 4"},
        BadCommandCase{"ReverbLong", {}, {0x01, 8, 10, 10, 10, 10}, "5 argument bytes"},
        BadCommandCase{"RebvolAboveRange", {}, {0x01, 17, 10, 10, 10}, "rebvol 17 outside 0..16"},
        BadCommandCase{"DelayBelowRange", {}, {0x01, 8, 0, 10, 10}, "delay 0 outside 1..20"},
        BadCommandCase{"ShortAdvancedOnNewFirmware", Firmware("1.0.4"), Joined({{0x04}, kAdvancedShort}),
                       "18 argument bytes, expected 22"},
        BadCommandCase{"FullAdvancedOnOldFirmware", Firmware("1.0.3"), Joined({{0x04}, kAdvanced}),
                       "22 argument bytes, expected 18"},
        BadCommandCase{"NoiseCtrAboveRange", Firmware("1.0.4"), Joined({{0x04}, With(kAdvanced, 21, 17)}),
                       "noise_ctr 17 outside 0..16"},
        BadCommandCase{"EffectIndexAboveRange", {}, {0x05, 5, 1, 2, 3, 37}, "texiaoIdx[3] 37 outside 1..36"},
        BadCommandCase{"TexiaoShort", {}, {0x05, 5, 1, 2, 3}, "texiao record of 4"},
        BadCommandCase{"MixHalfOn", {}, {0x1A, 0x01, 0x00}, "mix switch spelled \"0x01 0x00\""},
        BadCommandCase{"ChargeOtherOn", {}, {0x1B, 0x00, 0xFF}, "charge switch"},
        BadCommandCase{"MixOneByte", {}, {0x1A, 0x01}, "mix switch spelled \"0x01\""},
        BadCommandCase{"EffectZero", {}, {0x07, 0}, "effect 0 outside 1..36"},
        BadCommandCase{"Effect37", {}, {0x07, 37}, "effect 37"},
        BadCommandCase{"EffectWithoutIndex", {}, {0x07}, "effect to play with 0 argument bytes"},
        BadCommandCase{"ParametersInFormat3", {}, {0x02, 3}, "getpara format 3"},
        BadCommandCase{"ParametersWithoutFormat", {}, {0x02}, "getpara with 0 argument bytes"},
        BadCommandCase{"SerialWithArgument", {}, {0x0A, 0x00}, "getCpSerail with 1 argument bytes"},
        BadCommandCase{"UnknownOpcode", {}, {0x22}, "unknown EA command 0x22"},
        BadCommandCase{"ReplyOpcode", {}, {0x83}, "unknown EA command 0x83"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Opcode 0x81 and 385 = 0x0181 as a little-endian 16-bit value: 0x81, 0x01.
const Bytes kBattery385{0x81, 0x81, 0x01};

// Without an open EA session the request produces no report at all.
TEST(VirtualCardBattery, IsReportedOnRequestOnceTheEaSessionIsOpen) {
  VirtualCard closed;
  closed.SendBatteryReport(385);
  EXPECT_FALSE(closed.HasInputReport());

  CardHost host;
  host.card.SendBatteryReport(385);
  EXPECT_EQ(host.TakeAnswers(), Answers{kBattery385});
  EXPECT_EQ(host.card.Violations(), kNone);
}

// 372 = 0x0174 gives 0x74, 0x01. With a 1000 ms interval nothing arrives at 999 ms and one report
// arrives at 1000. The further 2500 ms reach 3500, past 2000 and 3000, so two more reports come.
TEST(VirtualCardBattery, IsReportedEachIntervalWhileTheEaSessionIsOpen) {
  CardConfig config;
  config.batteryInterval = 1000ms;
  config.batteryRaw = 372;
  const Bytes report{0x81, 0x74, 0x01};

  VirtualCard closed(config);
  closed.AdvanceTime(5000ms);
  EXPECT_FALSE(closed.HasInputReport());

  CardHost host(config);
  host.card.AdvanceTime(999ms);
  EXPECT_EQ(host.TakeAnswers(), kNothing);
  host.card.AdvanceTime(1ms);
  EXPECT_EQ(host.TakeAnswers(), Answers{report});
  host.card.AdvanceTime(2500ms);
  EXPECT_EQ(host.TakeAnswers(), (Answers{report, report}));

  // A fresh link sync with the session open.
  Send(host.card, LinkSync(0x70));
  Drain(host.card);
  host.card.AdvanceTime(5000ms);
  EXPECT_EQ(host.TakeAnswers(), kNothing) << "a new link closes the EA session";
  EXPECT_EQ(host.card.Violations(), kNone);
}

// Lowest byte first, as the update commands carry their 32-bit fields.
Bytes LittleEndian32(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// 100 bytes holding the values 0 to 99 in order, written in three blocks of 44, 44 and 12.
const Bytes kImage = [] {
  Bytes image(100);
  std::iota(image.begin(), image.end(), std::uint8_t{0});
  return image;
}();
constexpr std::uint32_t kImageSum = 0xFFE6CDB0;  // bytes 0..99 as 25 little-endian words, wrapped

// Update commands with no arguments: erase and over.
const Bytes kErase{0x11};
const Bytes kOver{0x13};

// Opcode 0x10 and eight argument bytes: length, then checksum.
Bytes Start(std::uint32_t length, std::uint32_t checksum) {
  return Joined({{0x10}, LittleEndian32(length), LittleEndian32(checksum)});
}

// Opcode 0x12, the offset, one count byte and the data. The count is truncated to 8 bits, so data
// over 255 bytes would misstate it.
Bytes Block(std::uint32_t offset, const Bytes& data) {
  return Joined({{0x12}, LittleEndian32(offset), {static_cast<std::uint8_t>(data.size())}, data});
}

// The block of `image` at `offset`: 44 bytes, or what is left.
Bytes BlockOf(const Bytes& image, std::uint32_t offset) {
  // For offset 88 in 100 bytes, the end is min(132, 100) = 100, so the block carries 12 bytes.
  // offset must not be past the image's end.
  const auto end = image.begin() + std::min<std::ptrdiff_t>(offset + 44, static_cast<std::ptrdiff_t>(image.size()));
  return Block(offset, Bytes(image.begin() + offset, end));
}

// Opcode 0x92, a status, the block's offset and how many bytes the card says it took.
Bytes BlockReply(std::uint8_t status, std::uint32_t offset, std::uint8_t taken) {
  return Joined({{0x92, status}, LittleEndian32(offset), {taken}});
}

// Status 1 is success in every update reply. The blocks take 44, 44 and 12 bytes, and the image
// only counts as complete after updateOver is confirmed.
TEST(VirtualCardFirmware, TakesAnImageBlockByBlock) {
  CardHost host;

  EXPECT_EQ(host.Command(Start(100, kImageSum)), (Answers{{0x90, 0x01}}));
  EXPECT_EQ(host.Command(kErase), (Answers{{0x91, 0x01}}));
  EXPECT_EQ(host.Command(BlockOf(kImage, 0)), Answers{BlockReply(1, 0, 44)});
  EXPECT_EQ(host.Command(BlockOf(kImage, 44)), Answers{BlockReply(1, 44, 44)});
  EXPECT_EQ(host.Command(BlockOf(kImage, 88)), Answers{BlockReply(1, 88, 12)});
  EXPECT_FALSE(host.card.UpdateCompleted());
  EXPECT_EQ(host.Command(kOver), (Answers{{0x93, 0x01}}));

  EXPECT_TRUE(host.card.UpdateCompleted());
  EXPECT_EQ(host.card.FirmwareImage(), kImage);
  EXPECT_EQ(host.card.BlocksReceived(), 3u);
  EXPECT_EQ(host.card.Violations(), kNone);
}

// Replies are ignored here; tests that use this check the outcome at updateOver.
void StartAndErase(CardHost& host, std::size_t length, std::uint32_t checksum) {
  host.Command(Start(static_cast<std::uint32_t>(length), checksum));
  host.Command(kErase);
}

// Sends the blocks at the given offsets, in the given order.
void WriteBlocks(CardHost& host, const Bytes& image, const std::vector<std::uint32_t>& offsets) {
  for (const std::uint32_t at : offsets) host.Command(BlockOf(image, at));
}

// 102 bytes are announced, but the checksum covers only the first 100, and the whole 102 bytes are
// kept as the image.
TEST(VirtualCardFirmware, LeavesTrailingBytesOutOfTheChecksum) {
  CardHost host;
  const Bytes image = Joined({kImage, {0xAA, 0xBB}});
  StartAndErase(host, image.size(), kImageSum);
  WriteBlocks(host, image, {0, 44, 88});

  EXPECT_EQ(host.Command(kOver), (Answers{{0x93, 0x01}}));
  EXPECT_EQ(host.card.FirmwareImage(), image);
}

// The host sends updateOver again each second until it is answered; a card still busy writing
// answers late, and the repeat finds the image already committed.
TEST(VirtualCardFirmware, ConfirmsItsImageAgainUntilTheNextStart) {
  // Once committed, a repeated updateOver is confirmed again. After a new start, updateOver
  // answers 0x00 and the committed image stays.
  CardHost host;
  StartAndErase(host, kImage.size(), kImageSum);
  WriteBlocks(host, kImage, {0, 44, 88});
  host.Command(kOver);

  EXPECT_EQ(host.Command(kOver), (Answers{{0x93, 0x01}}));
  EXPECT_EQ(host.card.FirmwareImage(), kImage);
  EXPECT_TRUE(host.card.UpdateCompleted());

  host.Command(Start(4, 0));
  EXPECT_EQ(host.Command(kOver), (Answers{{0x93, 0x00}})) << "a new write, not confirmed";
  EXPECT_EQ(host.card.FirmwareImage(), kImage);
  EXPECT_EQ(host.card.Violations(), kNone);
}

// The first updateOver reply is held for 1500 ms. The repeat at 1000 ms is answered at once, and
// the held answer arrives at 1500 ms.
TEST(VirtualCardFirmware, ConfirmsTheRepeatWhileTheFirstAnswerIsHeld) {
  CardHost host;
  StartAndErase(host, kImage.size(), kImageSum);
  WriteBlocks(host, kImage, {0, 44, 88});
  host.card.faults.delayReply = {1, opcode::kUpdateOver, 1500ms};

  EXPECT_EQ(host.Command(kOver), kNothing);
  host.card.AdvanceTime(1000ms);
  EXPECT_EQ(host.Command(kOver), (Answers{{0x93, 0x01}}));
  host.card.AdvanceTime(500ms);
  EXPECT_EQ(host.TakeAnswers(), (Answers{{0x93, 0x01}}));
  EXPECT_EQ(host.card.FirmwareImage(), kImage);
  EXPECT_EQ(host.card.Violations(), kNone);
}

// Lengths from 1 to 196608 bytes (3 × 65536) are accepted; 0 and 196609 are refused in the
// bad-update cases.
TEST(VirtualCardFirmware, StartsForEveryLengthItHasRoomFor) {
  CardHost host;
  EXPECT_EQ(host.Command(Start(1, 0)), (Answers{{0x90, 0x01}}));
  EXPECT_EQ(host.Command(Start(196608, 0)), (Answers{{0x90, 0x01}}));
  EXPECT_EQ(host.card.Violations(), kNone);
}

// A checksum to announce and the offsets of the blocks actually written.
struct UnconfirmedCase {
  const char* name;
  std::uint32_t checksum;
  std::vector<std::uint32_t> blocks;
};

class CardUnconfirmedImage : public testing::TestWithParam<UnconfirmedCase> {};

// updateOver answers 0x00 each time it is sent. Nothing is committed, so the image stays empty and
// the update incomplete.
TEST_P(CardUnconfirmedImage, IsAnsweredWithStatusZeroAndNotTaken) {
  CardHost host;
  StartAndErase(host, kImage.size(), GetParam().checksum);
  WriteBlocks(host, kImage, GetParam().blocks);

  EXPECT_EQ(host.Command(kOver), (Answers{{0x93, 0x00}}));
  EXPECT_EQ(host.Command(kOver), (Answers{{0x93, 0x00}})) << "sent again";
  EXPECT_FALSE(host.card.UpdateCompleted());
  EXPECT_EQ(host.card.FirmwareImage(), Bytes{});
  EXPECT_EQ(host.card.Violations(), kNone);
}

// MissingBlock leaves out offset 44; NoBlocks writes nothing after the erase.
INSTANTIATE_TEST_SUITE_P(VirtualCard, CardUnconfirmedImage,
                         testing::Values(UnconfirmedCase{"WrongChecksum", kImageSum + 1, {0, 44, 88}},
                                         UnconfirmedCase{"MissingBlock", kImageSum, {0, 88}},
                                         UnconfirmedCase{"NoBlocks", kImageSum, {}}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// before holds commands sent first to reach the state the bad command needs.
struct BadUpdateCase {
  const char* name;
  std::vector<Bytes> before;
  Bytes command;
  Bytes reply;
  const char* violation;  // a telling part of the text
};

class CardBadUpdateCommand : public testing::TestWithParam<BadUpdateCase> {};

// Each case's reply carries status 0x04 with its own opcode, and exactly one violation must be
// recorded.
TEST_P(CardBadUpdateCommand, IsAViolationAnsweredWithAFailure) {
  CardHost host;
  for (const Bytes& command : GetParam().before) host.Command(command);

  EXPECT_EQ(host.Command(GetParam().command), Answers{GetParam().reply});

  ASSERT_EQ(host.card.Violations().size(), 1u);
  EXPECT_NE(host.card.Violations()[0].find(GetParam().violation), std::string::npos) << host.card.Violations()[0];
}

// A valid start announcing the 100-byte image.
const Bytes kStart = Start(100, kImageSum);

// BlockBeyondLength ends at 88 + 13 = 101, past 100. In BlockShorterThanItsCount, byte 5 is the
// count byte after the opcode and the four offset bytes, raised to 11 over 10 bytes of data. A
// block failure echoes whatever offset could be read, so the block with no count reports 44 and
// the one with no offset reports 0.
INSTANTIATE_TEST_SUITE_P(
    VirtualCard, CardBadUpdateCommand,
    testing::Values(
        BadUpdateCase{"StartOfNoBytes", {}, Start(0, 0), {0x90, 0x04}, "announcing 0 bytes"},
        BadUpdateCase{"StartBeyondRoom", {}, Start(196609, 0), {0x90, 0x04}, "announcing 196609 bytes"},
        BadUpdateCase{"StartWithoutChecksum", {}, {0x10, 100, 0, 0, 0}, {0x90, 0x04}, "4 argument bytes, expected 8"},
        BadUpdateCase{"EraseBeforeStart", {}, kErase, {0x91, 0x04}, "without an accepted updateStart"},
        BadUpdateCase{"EraseWithArgument", {kStart}, {0x11, 0x00}, {0x91, 0x04}, "updateEarse with 1"},
        BadUpdateCase{"BlockBeforeErase", {kStart}, BlockOf(kImage, 0), BlockReply(4, 0, 0), "before updateEarse"},
        BadUpdateCase{"BlockBeyondLength",
                      {kStart, kErase},
                      Block(88, Bytes(13, 0x55)),
                      BlockReply(4, 88, 0),
                      "13 bytes at offset 88 runs beyond the announced 100"},
        BadUpdateCase{"BlockAtTheEnd", {kStart, kErase}, Block(100, {0x55}), BlockReply(4, 100, 0), "beyond"},
        BadUpdateCase{
            "BlockOf45Bytes", {kStart, kErase}, Block(0, Bytes(45, 0x55)), BlockReply(4, 0, 0), "45 bytes, at most 44"},
        BadUpdateCase{"BlockShorterThanItsCount",
                      {kStart, kErase},
                      With(Block(0, Bytes(10, 0x55)), 5, 11),
                      BlockReply(4, 0, 0),
                      "announcing 11 bytes carries 10"},
        BadUpdateCase{"BlockWithoutCount",
                      {kStart, kErase},
                      {0x12, 44, 0, 0, 0},
                      BlockReply(4, 44, 0),
                      "no room for offset and count"},
        BadUpdateCase{
            "BlockWithoutOffset", {kStart, kErase}, {0x12, 44}, BlockReply(4, 0, 0), "no room for offset and count"},
        BadUpdateCase{"OverWithArgument", {}, {0x13, 0x01}, {0x93, 0x04}, "updateOver with 1"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// arm sets one fault on the card's faults before the command is sent twice.
struct FaultCase {
  const char* name;
  void (*arm)(CardFaults&);
  std::vector<Bytes> before;
  Bytes command;
  Answers struck;  // while the fault strikes
  Answers after;   // to the same command again
};

class CardFault : public testing::TestWithParam<FaultCase> {};

// The first send shows the fault, and the second must get the normal answer, so each fault strikes
// only once.
TEST_P(CardFault, StrikesOnce) {
  CardHost host;
  for (const Bytes& command : GetParam().before) host.Command(command);
  GetParam().arm(host.card.faults);

  EXPECT_EQ(host.Command(GetParam().command), GetParam().struck);
  EXPECT_EQ(host.Command(GetParam().command), GetParam().after);
  EXPECT_EQ(host.card.Violations(), kNone);
}

// The update states reached before a block and before updateOver.
const std::vector<Bytes> kErased{kStart, kErase};
const std::vector<Bytes> kWritten{kStart, kErase, BlockOf(kImage, 0), BlockOf(kImage, 44), BlockOf(kImage, 88)};

// Each case pairs its fault with the answer it causes and the normal answer that follows.
INSTANTIATE_TEST_SUITE_P(VirtualCard, CardFault,
                         testing::Values(FaultCase{"UpdateStartRefused",
                                                   [](CardFaults& f) {
                                                     f.refuseUpdateStart = {1, 0x05};
                                                   },
                                                   {},
                                                   kStart,
                                                   {{0x90, 0x05}},
                                                   {{0x90, 0x01}}},
                                         FaultCase{"EraseFailed",
                                                   [](CardFaults& f) {
                                                     f.failErase = {1, 0x03};
                                                   },
                                                   {kStart},
                                                   kErase,
                                                   {{0x91, 0x03}},
                                                   {{0x91, 0x01}}},
                                         FaultCase{"SecondBlockToSendAgain",
                                                   [](CardFaults& f) {
                                                     // After block 0 the next block is the second, which
                                                     // is answered with status 2 and nothing taken.
                                                     f.resendBlock = {1, 1, 0x02};
                                                   },
                                                   {kStart, kErase, BlockOf(kImage, 0)},
                                                   BlockOf(kImage, 44),
                                                   {BlockReply(2, 44, 0)},
                                                   {BlockReply(1, 44, 44)}},
                                         FaultCase{"BlockError",
                                                   [](CardFaults& f) {
                                                     // Block 0 fails with status 0x07 and nothing taken.
                                                     f.failBlock = {1, 0, 0x07};
                                                   },
                                                   kErased,
                                                   BlockOf(kImage, 0),
                                                   {BlockReply(7, 0, 0)},
                                                   {BlockReply(1, 0, 44)}},
                                         FaultCase{"FewerBytesTaken",
                                                   [](CardFaults& f) {
                                                     // The block at 0 reports 10 bytes taken instead of
                                                     // 44.
                                                     f.shortBlocks = {1, 10};
                                                   },
                                                   kErased,
                                                   BlockOf(kImage, 0),
                                                   {BlockReply(1, 0, 10)},
                                                   {BlockReply(1, 0, 44)}},
                                         FaultCase{"MoreBytesClaimed",
                                                   [](CardFaults& f) {
                                                     // The count claimed is 44 + 5 = 49.
                                                     f.overstateBlocks = {1, 5};
                                                   },
                                                   kErased,
                                                   BlockOf(kImage, 0),
                                                   {BlockReply(1, 0, 49)},
                                                   {BlockReply(1, 0, 44)}},
                                         FaultCase{"UpdateStartConfirmedAsAnEnd",
                                                   [](CardFaults& f) {
                                                     // updateStart is answered with the updateOver opcode
                                                     // 0x93.
                                                     f.confirmAtStart = {1, 0x01};
                                                   },
                                                   {},
                                                   kStart,
                                                   {{0x93, 0x01}},
                                                   {{0x90, 0x01}}},
                                         FaultCase{"UpdateOverNotConfirmed",
                                                   [](CardFaults& f) {
                                                     // The complete image is denied once, then confirmed.
                                                     f.denyUpdateOver = {1, 0x00};
                                                   },
                                                   kWritten,
                                                   kOver,
                                                   {{0x93, 0x00}},
                                                   {{0x93, 0x01}}},
                                         FaultCase{"ReplyDropped",
                                                   [](CardFaults& f) {
                                                     // The reply is dropped entirely, so the host sees
                                                     // nothing until the command is sent again.
                                                     f.dropReply = {1, opcode::kGetCpSerial};
                                                   },
                                                   {},
                                                   {opcode::kGetCpSerial},
                                                   kNothing,
                                                   {kSerialReply}},
                                         FaultCase{"AcknowledgementDropped",
                                                   [](CardFaults& f) {
                                                     // A dropped bare acknowledgement also leaves nothing
                                                     // to see.
                                                     f.dropReply = {1, opcode::kSetMix};
                                                   },
                                                   {},
                                                   kMixOn,
                                                   kNothing,
                                                   {kBareAck}},
                                         FaultCase{
                                             "RecordOutOfRange",
                                             [](CardFaults& f) {
                                               // Byte 6 of the advanced record is sent as 12 in one
                                               // reply, while the stored record stays as it was.
                                               f.recordOutOfRange = {1, RecordKind::kAdvanced, 6, 12};
                                             },
                                             {},
                                             {opcode::kGetPara, 2},
                                             {Joined({{0x83, 4, 22, 5}, kReverb, With(kAdvanced, 6, 12), kTexiao})},
                                             {Joined({{0x83, 4, 22, 5}, kReverb, kAdvanced, kTexiao})}}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A fault that keeps a block from being written as sent.
struct BlockFaultCase {
  const char* name;
  void (*arm)(CardFaults&);
};

class CardFaultedBlock : public testing::TestWithParam<BlockFaultCase> {};

// Only offset 0 is rewritten before the second updateOver, so each fault must strike the first
// block sent after it is armed. Bytes the card did not take must stay unwritten, failing the first
// updateOver.
TEST_P(CardFaultedBlock, LeavesWhatItDidNotTakeUnwritten) {
  CardHost host;
  StartAndErase(host, kImage.size(), kImageSum);
  GetParam().arm(host.card.faults);
  WriteBlocks(host, kImage, {0, 44, 88});

  EXPECT_EQ(host.Command(kOver), (Answers{{0x93, 0x00}}));
  WriteBlocks(host, kImage, {0});
  EXPECT_EQ(host.Command(kOver), (Answers{{0x93, 0x01}}));
  EXPECT_EQ(host.card.FirmwareImage(), kImage);
}

INSTANTIATE_TEST_SUITE_P(VirtualCard, CardFaultedBlock,
                         testing::Values(BlockFaultCase{"SendAgain", [](CardFaults& f) { f.resendBlock.times = 1; }},
                                         BlockFaultCase{"Error", [](CardFaults& f) { f.failBlock.times = 1; }},
                                         BlockFaultCase{"FewerBytesTaken",
                                                        [](CardFaults& f) {
                                                          f.shortBlocks = {1, 10};
                                                        }}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The start answered as an end leaves no accepted write. A block after it therefore fails as sent
// before the erase, and the update stays incomplete.
TEST(VirtualCardFaults, UpdateStartConfirmedAsAnEndStartsNoWrite) {
  CardHost host;
  host.card.faults.confirmAtStart = {1, 0x01};
  host.Command(kStart);

  EXPECT_EQ(host.Command(BlockOf(kImage, 0)), Answers{BlockReply(4, 0, 0)});
  ASSERT_EQ(host.card.Violations().size(), 1u);
  EXPECT_NE(host.card.Violations()[0].find("block before updateEarse"), std::string::npos);
  EXPECT_FALSE(host.card.UpdateCompleted());
}

// The count byte holds no more than 255, whatever the block held.
TEST(VirtualCardFaults, MoreBytesClaimedStillWritesTheBlockAsItCame) {
  CardHost host;
  StartAndErase(host, kImage.size(), kImageSum);
  host.card.faults.overstateBlocks = {1, 0xFF};

  EXPECT_EQ(host.Command(BlockOf(kImage, 0)), Answers{BlockReply(1, 0, 0xFF)});
  WriteBlocks(host, kImage, {44, 88});
  EXPECT_EQ(host.Command(kOver), (Answers{{0x93, 0x01}}));
  EXPECT_EQ(host.card.FirmwareImage(), kImage);
}

// The serial reply is held for 500 ms; the setMix acknowledgement sent after it comes first.
// Nothing is released at 499 ms, the held reply arrives at 500, and the next serial request is
// answered at once.
TEST(VirtualCardFaults, DelayedReplyWaitsForTheClockAndLetsLaterAnswersPass) {
  CardHost host;
  host.card.faults.delayReply = {1, opcode::kGetCpSerial, 500ms};

  EXPECT_EQ(host.Command({opcode::kGetCpSerial}), kNothing);
  EXPECT_EQ(host.Command(kMixOn), Answers{kBareAck});
  host.card.AdvanceTime(499ms);
  EXPECT_EQ(host.TakeAnswers(), kNothing);
  host.card.AdvanceTime(1ms);
  EXPECT_EQ(host.TakeAnswers(), Answers{kSerialReply});

  EXPECT_EQ(host.Command({opcode::kGetCpSerial}), Answers{kSerialReply}) << "once";
  EXPECT_EQ(host.card.Violations(), kNone);
}

// A link sync with a reply still held.
TEST(VirtualCardFaults, NewLinkForgetsHeldReplies) {
  CardHost host;
  host.card.faults.delayReply = {1, opcode::kGetCpSerial, 500ms};
  host.Command({opcode::kGetCpSerial});
  Send(host.card, LinkSync(0x70));
  Drain(host.card);

  // The hold would end here, but the new link has dropped the reply.
  host.card.AdvanceTime(500ms);

  EXPECT_FALSE(host.card.HasInputReport());
}

// A format-1 reply carries no reverb byte, so the fault waits and that reply is normal. The next
// format-2 reply shows 17 at reverb byte 0, while the stored reverb stays kReverb.
TEST(VirtualCardFaults, RecordValueWaitsForAReplyThatCarriesItsByte) {
  CardHost host;
  host.card.faults.recordOutOfRange = {1, RecordKind::kReverb, 0, 17};

  EXPECT_EQ(host.Command({opcode::kGetPara, 1}), Answers{Joined({{0x83, 22, 5}, kAdvanced, kTexiao})});
  EXPECT_EQ(host.Command({opcode::kGetPara, 2}),
            Answers{Joined({{0x83, 4, 22, 5}, With(kReverb, 0, 17), kAdvanced, kTexiao})});
  EXPECT_EQ(ReverbOf(host.card), kReverb);
}

}  // namespace
}  // namespace t6::sim
