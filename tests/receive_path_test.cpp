/*
 * Feeds card-side packets, cut into chunks, into the link engine through EngineHost. Each test
 * then checks the step, the sequence numbers, the trace lines and what the engine writes back. The
 * fixture's BringUpTo replays the opening exchange packet by packet, so later tests can start from
 * any of its steps. The cases cover joining packets split over chunks, dropping repeated chunks,
 * restarting on a synchronisation request, rejecting malformed input and reading identification
 * texts.
 */
#include <gtest/gtest.h>

#include "core/link/link_checksum.h"
#include "support/engine_host.h"

namespace t6::test {
namespace {

// Bytes that never make two equal chunks, which the engine would take for a repeat.
Bytes Ramp(std::size_t length) {
  // Each byte is its index cast to eight bits, so values wrap after 255: Ramp(300) holds 0 to 255
  // and then 0 to 43.
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

class ReceivePath : public testing::Test {
 protected:
  // Brings the engine through synchronisation and identification to the given step.
  void BringUpTo(std::uint8_t step) {
    // Each packet carries a different sequence number, so no chunk equals the one before it and
    // none is dropped as a repeat. A step not named below, such as kStepGetCpSerial, gets all five
    // packets.
    host.Receive(Chunk(CardSyncRequest(0x10)));
    if (step == kStepLinkSync) return;
    host.Receive(Chunk(CardAck(0x11, 0x01)));
    if (step == kStepStartIdentification) return;
    host.Receive(Chunk(CardPacket(kControlAck, 0x12, 0x02, kSessionControl,
                                  ControlMessage(kMessageIdentificationInformation, {}))));
    if (step == kStepIdentificationAccepted) return;
    host.Receive(Chunk(CardAck(0x13, 0x03)));
    if (step == kStepStartEaSession) return;
    host.Receive(Chunk(CardAck(0x14, 0x04)));
  }

  // Empty when nothing has been written, so indexing it is only meaningful after a write.
  Bytes LastWritten() const { return host.written.empty() ? Bytes{} : host.written.back(); }

  EngineHost host;
};

TEST_F(ReceivePath, AcknowledgementMovesStartEaSessionToGetCpSerial) {
  BringUpTo(kStepStartEaSession);
  ASSERT_EQ(host.engine.CurrentStep(), kStepStartEaSession);
  const auto sequence = host.engine.SequenceNumber();

  // The second argument is what the engine must take as its acknowledgement number.
  host.Receive(Chunk(CardAck(0x20, 0x05)));

  EXPECT_EQ(host.engine.SequenceNumber(), sequence + 1);
  EXPECT_EQ(host.engine.AcknowledgementNumber(), 0x05) << "the card's acknowledgement number, not its sequence";
  EXPECT_EQ(host.engine.CurrentStep(), kStepGetCpSerial);
  // The header checksum here is computed from the written bytes themselves over the range 0 to 8.
  // The check is therefore that the written header agrees with its own checksum.
  EXPECT_EQ(LastWritten(), (Bytes{0xFF, 0x5A, 0x00, 0x0D, 0x40, static_cast<std::uint8_t>(sequence + 1), 0x05, 0x0B,
                                  LinkChecksum(LastWritten(), 0, 8), 0x00, 0x01, 0x0A, 0xF5}));
  EXPECT_EQ(host.trace.lines.back(), "getCpSerail");
}

TEST_F(ReceivePath, EaReplyIsAcknowledgedWithoutMovingTheStep) {
  BringUpTo(kStepGetCpSerial);
  const auto sequence = host.engine.SequenceNumber();
  // Cleared so that the next write can be counted on its own.
  host.written.clear();

  host.Receive(Chunk(CardPacket(kControlAck, 0x42, 0x07, kSessionEa, {0x00, 0x01, 0x81, 0x81, 0x01})));

  EXPECT_EQ(host.engine.SequenceNumber(), sequence + 1);
  EXPECT_EQ(host.engine.CurrentStep(), kStepGetCpSerial);
  ASSERT_EQ(host.written.size(), 1u);
  // The reply acknowledges the card's sequence number 0x42 on the link session and carries the
  // engine's next sequence number.
  EXPECT_EQ(host.written[0], CardPacket(kControlAck, static_cast<std::uint8_t>(sequence + 1), 0x42, kSessionLink));
}

TEST_F(ReceivePath, PacketSplitOverTwoChunksIsJoined) {
  // A 100-byte EA packet in 64-byte chunks: the second chunk's last 28 bytes are not the packet's.
  const Bytes packet = CardPacket(kControlAck, 0x42, 0x00, kSessionEa, Concat({{0x00, 0x01}, Bytes(88, 0x5C)}));
  ASSERT_EQ(packet.size(), 100u);
  Bytes second(packet.begin() + 64, packet.end());
  // Padded to a full chunk with bytes that lie past the packet's end.
  second.resize(64, 0xEE);

  host.Receive(Bytes(packet.begin(), packet.begin() + 64));
  EXPECT_TRUE(host.written.empty()) << "36 bytes are still missing";
  host.Receive(second);
  ASSERT_EQ(host.written.size(), 1u);
  EXPECT_EQ(host.written[0][offset::kAcknowledgement], 0x42) << "the joined packet was acknowledged";
}

TEST_F(ReceivePath, SynchronisationRequestRestartsTheLinkFromAnyStep) {
  BringUpTo(kStepGetCpSerial);
  host.Receive(Chunk(CardSyncRequest(0x50)));
  EXPECT_EQ(host.engine.CurrentStep(), kStepLinkSync);
  // The engine answers at once with a synchronisation answer.
  EXPECT_EQ(LastWritten()[offset::kControl], kControlSyncAnswer);
}

TEST_F(ReceivePath, SynchronisationRequestInTheControlSessionIsAControlMessage) {
  const Bytes message = ControlMessage(kMessageIdentificationInformation, Parameter(1, Text("t6")));
  // Three zero bytes bring the packet to the synchronisation length, so the two readings cannot be
  // told apart by size and the session alone must decide.
  const Bytes packet = CardPacket(kControlSyncRequest, 0x10, 0x00, kSessionControl, Concat({message, Bytes(3, 0)}));
  ASSERT_EQ(packet.size(), kLinkSyncPacketLength);
  host.Receive(Chunk(packet));
  EXPECT_EQ(host.engine.Identity().model(), "t6");
  EXPECT_EQ(host.engine.CurrentStep(), kStepIdentificationAccepted);
}

TEST_F(ReceivePath, RepeatedChunkIsHandledOnce) {
  BringUpTo(kStepStartIdentification);
  // The same chunk is sent twice; the second must leave the sequence number where the first put
  // it.
  const Bytes ack = Chunk(CardAck(0x30));
  host.Receive(ack);
  const auto sequence = host.engine.SequenceNumber();
  host.Receive(ack);
  EXPECT_EQ(host.engine.SequenceNumber(), sequence);
}

TEST_F(ReceivePath, FirstChunkAfterResetIsComparedWithZeros) {
  // An all-zero chunk arrives right after the engine starts, and the synchronisation request after
  // it must still be handled.
  host.Receive(Bytes(64, 0));
  host.Receive(Chunk(CardSyncRequest()));
  EXPECT_EQ(host.engine.CurrentStep(), kStepLinkSync);
}

TEST_F(ReceivePath, DetectEchoRunsTheDetectStepWithoutTouchingAJoin) {
  const Bytes packet = CardPacket(kControlAck, 0x42, 0x00, kSessionEa, Concat({{0x00, 0x01}, Bytes(88, 0x5C)}));
  host.Receive(Bytes(packet.begin(), packet.begin() + 64));
  // A short chunk of another kind arrives in the middle of a join. It must run the detect step and
  // leave the half-joined packet alone.
  host.Receive(Chunk({0xFF, 0x55, 0x02, 0x00, 0xEE, 0x10, 0x00, 0x00}));
  EXPECT_EQ(host.engine.CurrentStep(), kStepDetect);
  EXPECT_EQ(host.trace.lines, std::vector<std::string>{"mfiDecete"});
  host.Receive(Chunk(Bytes(packet.begin() + 64, packet.end())));
  EXPECT_EQ(LastWritten()[offset::kAcknowledgement], 0x42) << "the join went on across the echo";
}

TEST_F(ReceivePath, HalfJoinedPacketSwallowsTheNextChunkAndRecovers) {
  const Bytes packet = CardPacket(kControlAck, 0x42, 0x00, kSessionEa, Concat({{0x00, 0x01}, Bytes(88, 0x5C)}));
  host.Receive(Bytes(packet.begin(), packet.begin() + 64));
  host.Receive(Chunk(CardSyncRequest()));  // taken as the continuation: fails its checks
  EXPECT_TRUE(host.written.empty());
  // This uses a different sequence number, so the chunk differs from the one swallowed and is not
  // dropped as a repeat.
  host.Receive(Chunk(CardSyncRequest(0x11)));
  EXPECT_EQ(host.engine.CurrentStep(), kStepLinkSync);
}

TEST_F(ReceivePath, BadPacketsChangeNothing) {
  BringUpTo(kStepStartIdentification);
  const auto sequence = host.engine.SequenceNumber();
  const auto written = host.written.size();
  Bytes badHeader = CardAck(0x30);
  // Flipping one bit breaks the header checksum.
  badHeader[offset::kHeaderChecksum] ^= 1;
  Bytes badPayload = CardPacket(kControlAck, 0x31, 0, kSessionEa, {0x00, 0x01, 0x81});
  // The last byte is flipped, so the payload no longer matches its checksum.
  badPayload.back() ^= 1;
  Bytes badLength = CardAck(0x32);
  badLength[3] = 0x08;
  // The header checksum is redone, so only the length field, now 8, disagrees with the packet.
  badLength[offset::kHeaderChecksum] = LinkChecksum(badLength, 0, 8);
  const Bytes garbage(64, 0x77);
  for (const Bytes& chunk : {badHeader, badPayload, badLength, garbage}) host.Receive(Chunk(chunk));
  host.Receive({0xFF, 0x5A, 0x00});  // too short to hold the length field

  EXPECT_EQ(host.engine.SequenceNumber(), sequence);
  EXPECT_EQ(host.engine.CurrentStep(), kStepStartIdentification);
  // None of the five inputs may be answered.
  EXPECT_EQ(host.written.size(), written);
}

TEST(ValidatePacket, ChecksFramingLengthAndBothChecksums) {
  // The length field is set to 10 and the header checksum redone, so the packet is valid once its
  // trailing checksum byte is right.
  Bytes tenBytes = CardAck(0x01);
  tenBytes[3] = 10;
  tenBytes[offset::kHeaderChecksum] = LinkChecksum(tenBytes, 0, 8);
  tenBytes.push_back(0x00);  // the checksum of no payload bytes
  EXPECT_TRUE(mfi::ValidatePacket(tenBytes));
  tenBytes.back() = 0x01;
  EXPECT_FALSE(mfi::ValidatePacket(tenBytes));

  const Bytes good = CardPacket(kControlAck, 1, 2, kSessionEa, {0x00, 0x01, 0x0A});
  EXPECT_TRUE(mfi::ValidatePacket(good));
  EXPECT_FALSE(mfi::ValidatePacket(Bytes(good.begin(), good.end() - 1))) << "length field disagrees";
  Bytes badStart = good;
  // A wrong second framing byte must fail.
  badStart[1] = 0x5B;
  EXPECT_FALSE(mfi::ValidatePacket(badStart));
  EXPECT_FALSE(mfi::ValidatePacket(Bytes(good.begin(), good.begin() + 8)));
}

// Input the design leaves unguarded: each must be dropped or cut, and the next good packet works.
TEST_F(ReceivePath, OversizedOrUndersizedInputIsDroppedAndTheLinkGoesOn) {
  BringUpTo(kStepGetCpSerial);
  const auto step = host.engine.CurrentStep();

  Bytes huge = CardAck(0x60);
  huge[2] = 0x13;  // 5000 bytes announced: more than the join buffer holds
  huge[3] = 0x88;
  huge[offset::kHeaderChecksum] = LinkChecksum(huge, 0, 8);
  // The header is sound, so only the announced length can make the engine reject it.
  host.Receive(Chunk(huge));
  host.Receive(Chunk(CardAck(0x61, 0, kSessionEa)));  // must not be joined to the huge one

  Bytes shortEa = CardPacket(kControlAck, 0x62, 0, kSessionEa, {0x00});  // 11 bytes
  host.Receive(Chunk(shortEa));

  host.Receive(Bytes(200, 0x11));  // longer than any report

  // Counted after the bad inputs, so only the good packet's reply is measured.
  const auto writtenBefore = host.written.size();
  host.Receive(Chunk(CardPacket(kControlAck, 0x63, 0, kSessionEa, {0x00, 0x01, 0x81, 0x81, 0x01})));
  EXPECT_EQ(host.written.size(), writtenBefore + 1);
  EXPECT_EQ(LastWritten()[offset::kAcknowledgement], 0x63);
  // None of the bad inputs moved the step.
  EXPECT_EQ(host.engine.CurrentStep(), step);
}

TEST_F(ReceivePath, LongEaPacketIsJoinedAndCut) {
  const Bytes packet = CardPacket(kControlAck, 0x70, 0, kSessionEa, Concat({{0x00, 0x01}, Ramp(300)}));
  // Pieces of 63 bytes, each passed to Chunk with 63, cross chunk boundaries at places other than
  // multiples of 64. Ramp keeps any two pieces from being equal, since an equal piece would be
  // dropped as a repeat.
  for (std::size_t at = 0; at < packet.size(); at += 63) {
    host.Receive(Chunk(Bytes(packet.begin() + at, packet.begin() + std::min(packet.size(), at + 63)), 63));
  }
  ASSERT_FALSE(host.written.empty());
  EXPECT_EQ(LastWritten()[offset::kAcknowledgement], 0x70);
}

struct IdentificationCase {
  const char* name;
  Bytes parameters;
  int announcedExtra;  // added to the message length field
  std::string expectedName;
  // Whether exactly one identification event is expected.
  bool identified;
};

class Identification : public testing::TestWithParam<IdentificationCase> {};

TEST_P(Identification, StoresOnlyWellFormedTexts) {
  EngineHost host;
  // A first message stores "Old" directly through OnPacket, so each row shows whether its own text
  // replaced it.
  host.engine.OnPacket(CardPacket(kControlAck, 1, 0, kSessionControl,
                                  ControlMessage(kMessageIdentificationInformation, Parameter(0, Text("Old")))));
  // Cleared so that only the row's own events are counted.
  host.events.clear();

  Bytes message = ControlMessage(kMessageIdentificationInformation, GetParam().parameters);
  const int length = static_cast<int>(message.size()) + GetParam().announcedExtra;
  // The length goes big-endian into bytes 2 and 3. With announcedExtra 40, the field claims 40
  // bytes past the message's real end.
  message[2] = static_cast<std::uint8_t>(length >> 8);
  message[3] = static_cast<std::uint8_t>(length);
  Bytes packet = CardPacket(kControlAck, 2, 0, kSessionControl, message);
  // Cut into 64-byte chunks, so longer messages must be joined before they are read.
  for (std::size_t at = 0; at < packet.size(); at += 64) {
    host.Receive(Chunk(Bytes(packet.begin() + at, packet.begin() + std::min(packet.size(), at + 64))));
  }

  EXPECT_EQ(host.engine.Identity().name(), GetParam().expectedName);
  EXPECT_EQ(host.CountEvents(EV_IDENTIFIED, 1), GetParam().identified ? 1 : 0);
  EXPECT_EQ(host.engine.CurrentStep(), kStepIdentificationAccepted) << "identification is accepted in any case";
  EXPECT_EQ(host.trace.lines.back(), "IdentificationAccepted");
}

// TerminatedText keeps the bytes up to the first zero, "AB". UnterminatedTextKeepsTheOld still
// counts as identified while "Old" stays. The rows whose parameter lengths do not fit
// (FirstParameterTooLong, ParameterShorterThanItsHeader, ZeroLengthParameter,
// LengthsShortOfTheMessage) keep "Old" and raise no event. AreaOverTheLimitIsCut still reads "Big"
// from the first parameter.
INSTANTIATE_TEST_SUITE_P(
    ReceivePath, Identification,
    testing::Values(
        IdentificationCase{"TerminatedText", Parameter(0, {'A', 'B', 0, 'C', 0}), 0, "AB", true},
        IdentificationCase{"UnterminatedTextKeepsTheOld", Parameter(0, {'A', 'B', 'C', 'D', 'E'}), 0, "Old", true},
        IdentificationCase{"EmptyDataEmptiesTheText", Parameter(0, {}), 0, "", true},
        IdentificationCase{"GbkBytesAreKeptAsSent", Parameter(0, {0xC9, 0xF9, 0xBF, 0xA8, 0}), 0, "\xC9\xF9\xBF\xA8",
                           true},
        IdentificationCase{"IdAboveFiveIsIgnored", Parameter(6, Text("X")), 0, "Old", true},
        IdentificationCase{"NoParameters", {}, 0, "Old", true},
        IdentificationCase{"FirstParameterTooLong", {0x00, 0x40, 0x00, 0x00, 'A', 0}, 0, "Old", false},
        IdentificationCase{"ParameterShorterThanItsHeader", Concat({{0x00, 0x02}, Parameter(0, Text("A"))}), 0, "Old",
                           false},
        IdentificationCase{"ZeroLengthParameter", Concat({{0x00, 0x00, 0x00, 0x00}, Parameter(0, Text("A"))}), 0,
                           "Old", false},
        IdentificationCase{"MessageAnnouncesMoreThanThePacket", Parameter(0, Text("New")), 40, "New", true},
        IdentificationCase{"LengthsShortOfTheMessage", Concat({Parameter(0, Text("New")), {0x00}}), 0, "Old",
                           false},
        IdentificationCase{"AreaOverTheLimitIsCut",
                           Concat({Parameter(0, Text("Big")), Parameter(9, Ramp(1012)), Ramp(200)}), 0,
                           "Big", true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace t6::test
