/*
 * Drives a simulated card through its output-report entry point and checks three things: what
 * input reports it queues, which state flags it sets and which protocol violations it records.
 * Helpers from card_reports build host packets (Send, Message, EaData, LinkSync, BareAck) and
 * collect the card's queued answers (Drain). Parameterised suites cover the detect sequence,
 * splitting one packet over input reports, malformed reports and refused configurations. Many
 * tests compare Violations() with an exact list or count, so any new check that records text for
 * one of these inputs will break them. The card's own sequence numbers start at 0x21 and rise by
 * one for each packet it sends.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/link/link_packet.h"
#include "sim/virtual_card.h"
#include "support/card_reports.h"

namespace t6::sim {
namespace {

using test::BareAck;
using test::Bytes;
using test::Drain;
using test::EaData;
using test::LinkSync;
using test::Message;
using test::Packet;
using test::Padded;
using test::Report;
using test::Send;

// Takes the bytes by value, so the shared constants it is applied to stay intact; only the byte at
// index at is replaced in the copy.
Bytes With(Bytes bytes, std::size_t at, std::uint8_t value) {
  bytes[at] = value;
  return bytes;
}

// Control, sequence, acknowledgement and session of the first packet the card has queued.
std::array<std::uint8_t, 4> AnswerHeader(VirtualCard& card) {
  // Drain empties the whole queue, so any packets after the first are lost. An empty queue yields
  // four zero bytes, which matches none of the headers the tests expect.
  const auto reports = Drain(card);
  if (reports.empty()) return {};
  return {reports[0][offset::kControl], reports[0][offset::kSequence], reports[0][offset::kAcknowledgement],
          reports[0][offset::kSession]};
}

// Empty list: the Violations() expected from a run with no protocol faults.
const std::vector<std::string> kNone;
const Bytes kMixOff{0x1A, 0x00, 0x00};  // a command the card takes without a reply

// One row of the detect suite: name becomes the test name, answer and silent go into the
// CardConfig, and expected is the full list of drained reports.
struct DetectCase {
  const char* name;
  DetectAnswer answer;
  bool silent;
  std::vector<Bytes> expected;
};

class CardDetectSequence : public testing::TestWithParam<DetectCase> {};

// The reply to the detect sequence depends only on the configured answer, and silent suppresses it
// entirely; none of the five cases counts as a violation.
TEST_P(CardDetectSequence, IsAnsweredAsConfigured) {
  CardConfig config;
  config.detectAnswer = GetParam().answer;
  config.silent = GetParam().silent;
  VirtualCard card(config);

  Send(card, kDetectSequence);

  EXPECT_EQ(Drain(card), GetParam().expected);
  EXPECT_EQ(card.Violations(), kNone);
}

// Copies the detect sequence into Bytes so the Echo case can expect it back, padded like any other
// report.
const Bytes kDetect(kDetectSequence.begin(), kDetectSequence.end());
// A link synchronisation request: the 0xFF 0x5A start, then a length field of 0x001A = 26 that
// counts every byte from the 0xFF to the last, control 0x80, sequence, acknowledgement, link
// session 0 and header checksum, then the link parameters.
const Bytes kSyncRequest{0xFF, 0x5A, 0x00, 0x1A, 0x80, 0x21, 0x00, 0x00, 0xEC,  // seq 0x21, ack 0
                         0x01, 0x7F, 0xFF, 0xFF, 0x03, 0xE8, 0x00, 0x64, 0x03,
                         0x01, 0x0A, 0x00, 0x01, 0x0B, 0x02, 0x01, 0x16};

INSTANTIATE_TEST_SUITE_P(
    VirtualCard, CardDetectSequence,
    testing::Values(DetectCase{"SyncRequest", DetectAnswer::SyncRequest, false, {Padded(kSyncRequest)}},
                    DetectCase{"Echo", DetectAnswer::Echo, false, {Padded(kDetect)}},
                    DetectCase{"None", DetectAnswer::None, false, {}},
                    DetectCase{"SilentSyncRequest", DetectAnswer::SyncRequest, true, {}},
                    DetectCase{"SilentEcho", DetectAnswer::Echo, true, {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The host's numbers are deliberately irregular: the card takes them as they come.
TEST(VirtualCard, NumbersEachAnswerWithItsOwnSequenceAndTheHostsLastSequence) {
  VirtualCard card;
  Send(card, LinkSync(0x01));
  // The reply to link sync is a header-only acknowledgement, 9 bytes by its length field, with
  // control 0x40, the card's first sequence 0x21 and the host's 0x01 in link session 0.
  EXPECT_EQ(Drain(card), std::vector<Bytes>{Padded({0xFF, 0x5A, 0x00, 0x09, 0x40, 0x21, 0x01, 0x00, 0x3C})});

  // Each later answer takes the next card sequence (0x22, 0x23, ...) and acknowledges the host's
  // sequence exactly as sent: 0x02, 0x09, 0xFA and then 0x01 again.
  Send(card, Message(0x02, kStartIdentificationMessage));
  // Only the start of identification is answered in the control session, where the card sends its
  // identification message; the other three commands get bare acknowledgements in the link
  // session.
  EXPECT_EQ(AnswerHeader(card), (std::array<std::uint8_t, 4>{0x40, 0x22, 0x02, kSessionControl}));
  Send(card, Message(0x09, kIdentificationAcceptedMessage));
  EXPECT_EQ(AnswerHeader(card), (std::array<std::uint8_t, 4>{0x40, 0x23, 0x09, kSessionLink}));
  Send(card, Message(0xFA, kStartEaSessionMessage));
  EXPECT_EQ(AnswerHeader(card), (std::array<std::uint8_t, 4>{0x40, 0x24, 0xFA, kSessionLink}));
  Send(card, EaData(0x01, kMixOff));
  EXPECT_EQ(AnswerHeader(card), (std::array<std::uint8_t, 4>{0x40, 0x25, 0x01, kSessionLink}));
  // A sync request the card starts itself takes the next sequence, 0x26, after five answers, and
  // carries the host's last sequence 0x01 as its acknowledgement.
  card.SendSyncRequest();
  EXPECT_EQ(AnswerHeader(card), (std::array<std::uint8_t, 4>{0x80, 0x26, 0x01, kSessionLink}));

  EXPECT_TRUE(card.LinkSynchronised());
  EXPECT_TRUE(card.IdentificationAccepted());
  EXPECT_TRUE(card.EaSessionOpen());
  EXPECT_EQ(card.Violations(), kNone);
}

TEST(VirtualCard, RejectedPacketLeavesTheAcknowledgementNumber) {
  VirtualCard card;
  Send(card, LinkSync(0x05));
  // Control byte 0x00 is unknown, so the whole packet is refused: the card neither answers it nor
  // takes 0x77 as the host's last sequence.
  Send(card, With(Message(0x77, kStartIdentificationMessage), offset::kControl, 0x00));
  // Discards the acknowledgement of the link sync, so AnswerHeader sees only the sync request.
  Drain(card);

  card.SendSyncRequest();

  // Sequence 0x22 shows that the refused packet used no card sequence, and acknowledgement 0x05 is
  // still the one from the link sync.
  EXPECT_EQ(AnswerHeader(card), (std::array<std::uint8_t, 4>{0x80, 0x22, 0x05, kSessionLink}));
  EXPECT_EQ(card.Violations().size(), 1u);
}

class CardIdentification : public testing::TestWithParam<std::size_t> {};

// No synchronisation first: a host started while the card was plugged in goes straight here.
TEST_P(CardIdentification, IsSplitOverInputReports) {
  CardConfig config;
  config.inputReportLength = GetParam();
  config.identity = {"\xC9\xF9\xBF\xA8 t6", "t6", "Oroval", "T6A0001", "1.0.4", "1.1"};
  VirtualCard card(config);

  Send(card, Message(0x01, kStartIdentificationMessage));

  // Identification message: a 6-byte head whose length field 0x0042 = 66 counts the whole message,
  // then six parameters. Each parameter has a 2-byte length that includes its own 4-byte head, a
  // 2-byte id from 0 to 5 and zero-terminated text. For example, 00 07 00 01 't' '6' 00 is 4 + 2 +
  // 1 = 7 bytes.
  const Bytes message{0x40, 0x40, 0x00, 0x42, 0x1D, 0x01,                                     //
                      0x00, 0x0C, 0x00, 0x00, 0xC9, 0xF9, 0xBF, 0xA8, ' ', 't',  '6',  0x00,  //
                      0x00, 0x07, 0x00, 0x01, 't',  '6',  0x00,                               //
                      0x00, 0x0B, 0x00, 0x02, 'O',  'r',  'o',  'v',  'a', 'l',  0x00,        //
                      0x00, 0x0C, 0x00, 0x03, 'T',  '6',  'A',  '0',  '0', '0',  '1',  0x00,  //
                      0x00, 0x0A, 0x00, 0x04, '1',  '.',  '0',  '.',  '4', 0x00,              //
                      0x00, 0x08, 0x00, 0x05, '1',  '.',  '1',  0x00};
  // Answers the host's 0x01 with the card's first sequence 0x21: the 9-byte header, the 66 message
  // bytes and one payload checksum make 76 bytes.
  const Bytes packet = Packet(kControlAck, 0x21, 0x01, kSessionControl, message);
  // Drain hands back each report one byte shorter than the configured length, and the loop below
  // asserts exactly that size.
  const std::size_t reportData = GetParam() - 1;
  const auto reports = Drain(card);
  // Ceiling division: with reports of 65, 17 and 128 bytes, the 76-byte packet needs 2, 5 and 1
  // reports.
  ASSERT_EQ(reports.size(), (packet.size() + reportData - 1) / reportData);
  Bytes joined;
  for (const auto& report : reports) {
    ASSERT_EQ(report.size(), reportData);
    joined.insert(joined.end(), report.begin(), report.end());
  }
  EXPECT_EQ(joined, Padded(packet, joined.size())) << "the packet, then zeros to the end of its last report";
  EXPECT_EQ(card.Violations(), kNone);
}

// 65 is the default report length, 17 forces a split over several reports and 128 fits the whole
// packet in one.
INSTANTIATE_TEST_SUITE_P(VirtualCard, CardIdentification, testing::Values(65, 17, 128));

// Even a command the card does not know is acknowledged: the link below it takes every packet.
TEST(VirtualCard, TakesEaCommandsUpToFiftyTwoBytesAndAcknowledgesEach) {
  VirtualCard card;
  Send(card, Message(0x01, kStartEaSessionMessage));
  Send(card, EaData(0x02, kMixOff));
  Send(card, EaData(0x03, Bytes(kMaxEaCommandLength, 0xAB)));  // fills a 65-byte report

  // Both commands are recorded even though 0xAB is unknown. The 52 command bytes, the 2-byte
  // session identifier, the 9-byte header, the payload checksum and the report id add up to
  // exactly 65.
  EXPECT_EQ(card.EaCommands(), (std::vector<Bytes>{kMixOff, Bytes(kMaxEaCommandLength, 0xAB)}));
  EXPECT_EQ(Drain(card), (std::vector<Bytes>{Padded(Packet(kControlAck, 0x21, 0x01, kSessionLink)),
                                             Padded(Packet(kControlAck, 0x22, 0x02, kSessionLink)),
                                             Padded(Packet(kControlAck, 0x23, 0x03, kSessionLink))}));
  // Output reports are numbered from 1 across everything the host sent, so the third one, holding
  // the 52-byte command, is the one named.
  EXPECT_EQ(card.Violations(), std::vector<std::string>{"output report 3: unknown EA command 0xAB"});
}

TEST(VirtualCard, LinkSyncClosesTheSessionsAboveIt) {
  VirtualCard card;
  Send(card, Message(0x01, kIdentificationAcceptedMessage));
  Send(card, Message(0x02, kStartEaSessionMessage));
  // Link sync clears identification and the EA session even though both were open, so the host has
  // to repeat them.
  Send(card, LinkSync(0x03));

  EXPECT_TRUE(card.LinkSynchronised());
  EXPECT_FALSE(card.IdentificationAccepted());
  EXPECT_FALSE(card.EaSessionOpen());
  // EA data is now refused as if no session had ever opened, and it is output report 4 in the
  // running count.
  Send(card, EaData(0x04, {0x22}));
  ASSERT_EQ(card.Violations().size(), 1u);
  EXPECT_EQ(card.Violations()[0], "output report 4: EA data before StartEAProtocolSession");
}

TEST(VirtualCard, HostAcknowledgesEachEaPacketOnce) {
  VirtualCard card;
  // The card's own EA data goes out in the EA session with sequence 0x21 and acknowledgement 0x00,
  // since it has received nothing yet. The payload is the session identifier 00 01 followed by the
  // data.
  card.SendEaData(Bytes{0x81, 0x01});
  EXPECT_EQ(Drain(card),
            std::vector<Bytes>{Padded(Packet(kControlAck, 0x21, 0x00, kSessionEa, Bytes{0x00, 0x01, 0x81, 0x01}))});

  // Acknowledges the card's 0x21 once; the BareAck at 188 acknowledges the same packet again, and
  // the violation it records names the sequence number.
  Send(card, BareAck(0x01, 0x21));
  EXPECT_EQ(card.Violations(), kNone);
  EXPECT_FALSE(card.HasInputReport()) << "an acknowledgement is not answered";

  Send(card, BareAck(0x02, 0x21));
  ASSERT_EQ(card.Violations().size(), 1u);
  EXPECT_NE(card.Violations()[0].find("0x21"), std::string::npos) << card.Violations()[0];
}

TEST(VirtualCard, SendsNoEmptyEaData) {
  VirtualCard card;
  // Empty data is refused on the sending side: nothing is queued and one violation is recorded.
  card.SendEaData({});
  EXPECT_FALSE(card.HasInputReport());
  EXPECT_EQ(card.Violations().size(), 1u);
}

TEST(VirtualCard, SilentCardChecksAndFollowsTheHostButSendsNothing) {
  CardConfig config;
  config.silent = true;
  VirtualCard card(config);
  card.SendEaData(Bytes{0x81});
  // Each host packet is still parsed and drives state, so the EA session opens and kMixOff is
  // recorded. The single violation comes from the BareAck of 0x21, since the silent card sent no
  // packet.
  for (const auto& packet :
       {LinkSync(1), Message(2, kStartIdentificationMessage), Message(3, kIdentificationAcceptedMessage),
        Message(4, kStartEaSessionMessage), EaData(5, kMixOff), BareAck(6, 0x21)}) {
    Send(card, packet);
  }
  card.SendSyncRequest();

  EXPECT_FALSE(card.HasInputReport());
  EXPECT_TRUE(card.EaSessionOpen());
  EXPECT_EQ(card.EaCommands(), std::vector<Bytes>{kMixOff});
  EXPECT_EQ(card.Violations().size(), 1u) << "nothing was sent, so nothing may be acknowledged";
}

// One malformed report. violation is a substring searched for in the recorded text, and
// outputReportLength stays 65 unless a case needs a longer report.
struct MalformedCase {
  const char* name;
  Bytes report;
  const char* violation;  // a telling part of the text
  std::size_t outputReportLength = 65;
};

class CardMalformedReport : public testing::TestWithParam<MalformedCase> {};

TEST_P(CardMalformedReport, IsRecordedOnceAndNotAnswered) {
  CardConfig config;
  config.outputReportLength = GetParam().outputReportLength;
  VirtualCard card(config);

  // Passes the raw report, with its report id at byte 0, straight to the card without going
  // through Send.
  card.OnOutputReport(GetParam().report);

  ASSERT_EQ(card.Violations().size(), 1u);
  // rfind with position 0 only matches at the start, so this checks that the text begins with the
  // report's number.
  EXPECT_EQ(card.Violations()[0].rfind("output report 1: ", 0), 0u) << card.Violations()[0];
  EXPECT_NE(card.Violations()[0].find(GetParam().violation), std::string::npos) << card.Violations()[0];
  EXPECT_FALSE(card.HasInputReport());
  // A refused report changes no state, so not even the first report can synchronise the link.
  EXPECT_FALSE(card.LinkSynchronised());
}

const Bytes kStartIdentification = Message(0x01, kStartIdentificationMessage);
const Bytes kGood = Report(kStartIdentification);  // 16-byte packet: payload checksum at report byte 16

Bytes MessageReport(Bytes message) { return Report(Message(0x01, message)); }

Bytes LengthTenReport() {
  Bytes packet = Packet(kControlAck, 0x01, 0x00, kSessionControl, Bytes{0x40});
  // Lowers the length field's low byte from 11 (header, one payload byte and payload checksum) to
  // 10.
  packet[offset::kLength + 1] = 10;
  // One less in the header sum: the header checksum stays right, so only the length is at fault.
  packet[offset::kHeaderChecksum] = static_cast<std::uint8_t>(packet[offset::kHeaderChecksum] + 1);
  return Report(packet);
}

// Changes one byte of the standard link sync payload, so an otherwise well-formed sync answer
// carries parameters other than the card's.
Bytes OtherLinkParameters() {
  Bytes payload(kLinkSyncPayload.begin(), kLinkSyncPayload.end());
  payload[1] = 0x7E;
  return Report(Packet(kControlSyncAnswer, 0x01, 0x00, kSessionLink, payload));
}

// Report bytes these cases poke: 0 is the report id, 1 and 2 the packet start, 3 and 4 the length
// field, 9 the header checksum. In kGood the payload checksum is byte 16 and byte 17 is the first
// padding byte; 0x41 = 65 at byte 4 claims more than the 64 bytes after the id.
INSTANTIATE_TEST_SUITE_P(
    VirtualCard, CardMalformedReport,
    testing::Values(
        MalformedCase{"ShortReport", Report(kStartIdentification, 64), "64 bytes, expected 65"},
        MalformedCase{"LongReport", Report(kStartIdentification, 66), "66 bytes, expected 65"},
        MalformedCase{"ReportId", With(kGood, 0, 0x01), "report id 0x01"},
        MalformedCase{"NoPacketStart", With(kGood, 2, 0x5B), "neither"},
        MalformedCase{"BytesAfterDetect", With(Report(kDetectSequence), 64, 0x01),
                      "0x01 at report byte 64 after the detect sequence"},
        MalformedCase{"LengthBelowHeader", With(kGood, 4, 0x08), "length field 8"},
        MalformedCase{"LengthBeyondReport", With(kGood, 4, 0x41), "length field 65 runs beyond"},
        MalformedCase{"LengthTen", LengthTenReport(), "without payload"},
        MalformedCase{"HeaderChecksum", With(kGood, 9, static_cast<std::uint8_t>(kGood[9] + 1)), "header checksum"},
        MalformedCase{"PayloadChecksum", With(kGood, 16, static_cast<std::uint8_t>(kGood[16] + 1)), "payload checksum"},
        MalformedCase{"BytesAfterPacket", With(kGood, 17, 0x5A), "at report byte 17 after the packet"},
        MalformedCase{"SyncRequestFromHost",
                      Report(Packet(kControlSyncRequest, 0x01, 0x00, kSessionLink, kLinkSyncPayload)),
                      "control byte 0x80"},
        MalformedCase{"UnknownControl", Report(Packet(0x00, 0x01, 0x00, kSessionControl, kStartIdentificationMessage)),
                      "unknown control byte 0x00"},
        MalformedCase{"UnknownSession", Report(Packet(kControlAck, 0x01, 0x00, 12, kStartIdentificationMessage)),
                      "unknown session 12"},
        MalformedCase{"SyncInControlSession",
                      Report(Packet(kControlSyncAnswer, 0x01, 0x00, kSessionControl, kLinkSyncPayload)),
                      "link synchronisation in session 10"},
        MalformedCase{"SyncWithoutPayload", Report(Packet(kControlSyncAnswer, 0x01, 0x00, kSessionLink)),
                      "link synchronisation of 9 bytes"},
        MalformedCase{"SyncWithOtherParameters", OtherLinkParameters(), "other link parameters"},
        MalformedCase{"LinkSessionPayload", Report(Packet(kControlAck, 0x01, 0x00, kSessionLink, Bytes{0x01})),
                      "session-0 packet with payload"},
        MalformedCase{"HeaderOnlyControl", Report(Packet(kControlAck, 0x01, 0x00, kSessionControl)),
                      "header-only packet in session 10"},
        MalformedCase{"HeaderOnlyEa", Report(Packet(kControlAck, 0x01, 0x00, kSessionEa)),
                      "header-only packet in session 11"},
        MalformedCase{"MessageBelowHeader", MessageReport({0x40, 0x40, 0x00, 0x05, 0x1D}), "shorter than its header"},
        MalformedCase{"MessageStart", MessageReport({0x40, 0x41, 0x00, 0x06, 0x1D, 0x00}), "start with 40 40"},
        MalformedCase{"MessageLength", MessageReport({0x40, 0x40, 0x00, 0x07, 0x1D, 0x00}), "length field 7"},
        MalformedCase{"CardsOwnMessage", MessageReport({0x40, 0x40, 0x00, 0x06, 0x1D, 0x01}), "id 0x1D01"},
        MalformedCase{"StartEaOtherBytes",
                      MessageReport(With({kStartEaSessionMessage.begin(), kStartEaSessionMessage.end()}, 16, 0x01)),
                      "0xEA00 differs"},
        MalformedCase{"EaOtherSessionIdentifier",
                      Report(Packet(kControlAck, 0x01, 0x00, kSessionEa, Bytes{0x00, 0x02, 0x22})),
                      "session identifier"},
        MalformedCase{"EaWithoutCommand", Report(EaData(0x01, {})), "without command bytes"},
        MalformedCase{"EaCommandTooLong", Report(EaData(0x01, Bytes(kMaxEaCommandLength + 1, 0xAB)), 128), "53 bytes",
                      128},
        MalformedCase{"EaBeforeSession", Report(EaData(0x01, {0x22})), "before StartEAProtocolSession"},
        MalformedCase{"BareAckOfNothingSent", Report(BareAck(0x01, 0x21)), "sequence number 0x21"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// tweak turns a default CardConfig into one with a single out-of-range setting; violation is a
// substring of the text expected for it.
struct ConfigCase {
  const char* name;
  void (*tweak)(CardConfig&);
  const char* violation;
};

class CardNonsenseConfig : public testing::TestWithParam<ConfigCase> {};

TEST_P(CardNonsenseConfig, LeavesAnInertCardWithOneViolation) {
  CardConfig config;
  GetParam().tweak(config);
  VirtualCard card(config);

  // Neither the detect sequence nor the sync request gets an answer, and neither adds a violation
  // beyond the one for the configuration.
  card.OnOutputReport(Report(kDetectSequence));
  card.SendSyncRequest();

  ASSERT_EQ(card.Violations().size(), 1u);
  EXPECT_NE(card.Violations()[0].find(GetParam().violation), std::string::npos) << card.Violations()[0];
  EXPECT_FALSE(card.HasInputReport());
}

// Report lengths of 1 and 129 are refused in both directions, while 17, 65 and 128 work in the
// identification suite. An identity text of 70000 bytes cannot fit one packet, whose 2-byte length
// field stops at 65535.
INSTANTIATE_TEST_SUITE_P(
    VirtualCard, CardNonsenseConfig,
    testing::Values(
        ConfigCase{"InputReportOfOneByte", [](CardConfig& c) { c.inputReportLength = 1; }, "input report"},
        ConfigCase{"InputReportTooLong", [](CardConfig& c) { c.inputReportLength = 129; }, "input report"},
        ConfigCase{"OutputReportOfOneByte", [](CardConfig& c) { c.outputReportLength = 1; }, "output report"},
        ConfigCase{"OutputReportTooLong", [](CardConfig& c) { c.outputReportLength = 129; }, "output report"},
        ConfigCase{"ZeroInIdentityText", [](CardConfig& c) { c.identity[3] = std::string("T6\0A", 4); },
                   "identity text 3"},
        ConfigCase{"IdentityBeyondOnePacket", [](CardConfig& c) { c.identity[0] = std::string(70000, 'x'); },
                   "too long"},
        ConfigCase{"CpSerialOf31Bytes", [](CardConfig& c) { c.cpSerial = std::string(31, '7'); }, "CP serial longer"},
        ConfigCase{"ZeroInCpSerial", [](CardConfig& c) { c.cpSerial = std::string("T6\0CP", 5); }, "zero byte"},
        ConfigCase{"NegativeBatteryInterval", [](CardConfig& c) { c.batteryInterval = std::chrono::milliseconds{-1}; },
                   "battery interval"},
        ConfigCase{"ReverbOutOfRange", [](CardConfig& c) { c.reverb.delay = 21; },
                   "reverb field delay 21 outside 1..20"},
        ConfigCase{"AdvancedOutOfRange", [](CardConfig& c) { c.advanced.noise_ctr = 17; }, "noise_ctr 17"},
        ConfigCase{"TexiaoOutOfRange", [](CardConfig& c) { c.texiao.texiaoIdx[3] = 0; }, "texiaoIdx[3] 0"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(VirtualCard, WithoutAStoreIsInertWithOneViolation) {
  // A null store still constructs a card; it records one configuration violation and stays inert
  // afterwards.
  VirtualCard card{std::shared_ptr<CardStore>()};

  card.OnOutputReport(Report(kDetectSequence));

  EXPECT_EQ(card.Violations(), std::vector<std::string>{"card configuration: no card store"});
  EXPECT_FALSE(card.HasInputReport());
}

}  // namespace
}  // namespace t6::sim
