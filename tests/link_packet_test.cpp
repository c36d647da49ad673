/*
 * Pins down the link layer byte by byte: the checksum, the packets the engine writes after an
 * EngineHost drives it, the size limit of an EA packet, the output report that carries a packet,
 * and how the sequence number moves. Each built-packet case drives a fresh host into some state
 * and compares only the last packet written, so earlier writes do not affect the result.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/hid/output_report.h"
#include "core/link/link_checksum.h"
#include "support/engine_host.h"

namespace t6::test {
namespace {

TEST(LinkChecksum, IsTheTwosComplementOfTheByteSum) {
  const Bytes abc{0x61, 0x62, 0x63};  // sum 0x126
  // The low byte of 0x126 is 0x26, and 0x100 − 0x26 = 0xDA.
  EXPECT_EQ(LinkChecksum(abc, 0, 3), 0xDA);
  // The third argument acts as an end, not a count. Both (1, 1) and (2, 1) cover no bytes and give
  // 0x00.
  EXPECT_EQ(LinkChecksum(abc, 1, 1), 0x00);
  EXPECT_EQ(LinkChecksum(abc, 2, 1), 0x00);
  EXPECT_EQ(LinkChecksum(abc, 0, 99), 0xDA) << "the end is clamped to the bytes there are";
  const Bytes sumsToZero{0x80, 0x80};
  // 0x80 + 0x80 = 0x100, whose low byte is zero, so the complement is zero too.
  EXPECT_EQ(LinkChecksum(sumsToZero, 0, 2), 0x00);
}

// The card's packets that bring the engine's numbers where a case wants them: each acknowledgement
// adds one to the sequence number and hands over the card's acknowledgement number.
void ReceiveAcks(EngineHost& host, int count, std::uint8_t lastAcknowledgement) {
  for (int i = 0; i < count; ++i) {
    // Only the last acknowledgement carries lastAcknowledgement; the earlier ones pass 0. Starting
    // from 1, four calls reach sequence number 5.
    host.engine.OnPacket(CardAck(static_cast<std::uint8_t>(0x30 + i), i + 1 == count ? lastAcknowledgement : 0));
  }
}

struct PacketCase {
  const char* name;
  std::function<void(EngineHost&)> drive;
  Bytes expected;
};

class BuiltPacket : public testing::TestWithParam<PacketCase> {};

TEST_P(BuiltPacket, IsByteExact) {
  EngineHost host;
  GetParam().drive(host);
  ASSERT_FALSE(host.written.empty());
  // Compares with back() so that detect or earlier packets written while driving the host do not
  // matter.
  EXPECT_EQ(host.written.back(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, BuiltPacket,
    testing::Values(
        PacketCase{"Detect", [](EngineHost& h) { h.engine.StartLink(); },
                   {0xFF, 0x55, 0x02, 0x00, 0xEE, 0x10, 0x50, 0x43}},
        // Three unanswered detect sequences at program start, then identification with seq 1, ack 0.
        PacketCase{"StartIdentification",
                   [](EngineHost& h) {
                     h.engine.SetStartMode(kStartModeAtStartup);
                     h.engine.StartLink();
                     h.Tick();
                     h.Tick();
                     h.Tick();
                   },
                   {0xFF, 0x5A, 0x00, 0x10,  // start, length 16
                    0x40, 0x01, 0x00, 0x0A,  // ack flag, seq 1, ack 0, control session
                    0x4C,                    // header checksum
                    0x40, 0x40, 0x00, 0x06, 0x1D, 0x00,  // message 0x1D00, length 6
                    0x5D}},
        PacketCase{"LinkSync", [](EngineHost& h) { h.engine.OnPacket(CardSyncRequest(0x10, 0x00)); },
                   {0xFF, 0x5A, 0x00, 0x1A, 0xC0, 0x01, 0x00, 0x00, 0xCC,                          // header
                    0x01, 0x7F, 0xFF, 0xFF, 0x03, 0xE8, 0x00, 0x64, 0x03, 0x01, 0x0A, 0x00, 0x01,  // link
                    0x0B, 0x02, 0x01,                                                              // EA session
                    0x16}},
        PacketCase{"EaPacket",
                   [](EngineHost& h) {
                     // Bytes 2..3 are the length: 12 bytes of framing plus 1 command byte gives
                     // 0x0D.
                     ReceiveAcks(h, 4, 0x04);  // seq 5, ack 4
                     h.engine.BuildEaPacket(Bytes{0x22});
                     h.Tick();
                   },
                   {0xFF, 0x5A, 0x00, 0x0D, 0x40, 0x05, 0x04, 0x0B, 0x46, 0x00, 0x01, 0x22, 0xDD}},
        PacketCase{"BareAcknowledgement",
                   [](EngineHost& h) {
                     ReceiveAcks(h, 3, 0x00);  // seq 4; the card's EA packet makes it 5
                     h.Receive(Chunk(CardPacket(kControlAck, 0x07, 0x00, kSessionEa, {0x00, 0x01, 0x81, 0x81, 0x01})));
                   },
                   {0xFF, 0x5A, 0x00, 0x09, 0x40, 0x05, 0x07, 0x00, 0x52}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(BuildEaPacket, TakesAtMostFiftyTwoCommandBytes) {
  EngineHost host;
  // 52 command bytes plus 12 bytes of framing make 64, the largest packet, so the length field
  // reads 0x00 0x40.
  host.engine.BuildEaPacket(Bytes(52, 0xAB));
  const Bytes full(host.engine.PendingPacket().begin(), host.engine.PendingPacket().end());
  ASSERT_EQ(full.size(), 64u);
  EXPECT_EQ(full[2], 0x00);
  EXPECT_EQ(full[3], 0x40);
  EXPECT_TRUE(mfi::ValidatePacket(full));

  host.engine.BuildEaPacket(Bytes(53, 0xCD));
  // 53 bytes would make a 65-byte packet; the call is refused and leaves the earlier packet in
  // place.
  EXPECT_EQ(Bytes(host.engine.PendingPacket().begin(), host.engine.PendingPacket().end()), full)
      << "a refused command leaves the pending packet as it was";
}

TEST(OutputReport, CarriesOnePacketBehindReportIdZero) {
  const Bytes packet(64, 0x11);
  ReportBuffer report;
  // Filling with 0xEE first proves that the builder writes every byte up to the report length,
  // both the packet and the zero padding.
  report.fill(0xEE);
  ASSERT_EQ(BuildOutputReport(packet, 65, report), 65u);
  EXPECT_EQ(report[0], 0x00);
  EXPECT_TRUE(std::all_of(report.begin() + 1, report.begin() + 65, [](auto b) { return b == 0x11; }));

  const Bytes ack{0xFF, 0x5A, 0x00, 0x09, 0x40, 0x05, 0x07, 0x00, 0x52};
  ASSERT_EQ(BuildOutputReport(ack, 65, report), 65u);
  // The 9-byte packet occupies report bytes 1..9, so the padding starts at byte 10.
  EXPECT_TRUE(std::all_of(report.begin() + 10, report.begin() + 65, [](auto b) { return b == 0; }))
      << "the rest of the report is zero";

  // The report ID takes the first byte, so a packet needs a report at least one byte longer than
  // itself. A refusal returns 0.
  EXPECT_EQ(BuildOutputReport(packet, 64, report), 0u) << "a 64-byte packet does not fit a 64-byte report";
  EXPECT_EQ(BuildOutputReport(packet, 129, report), 0u) << "no report is longer than the report buffer";
}

TEST(SequenceNumber, RunsFromOneToTwoHundredFifty) {
  EngineHost host;
  // 249 acknowledgements from a start of 1 reach 250. The next one wraps the number to 1 rather
  // than 251.
  ReceiveAcks(host, 249, 0);
  EXPECT_EQ(host.engine.SequenceNumber(), 250);
  host.engine.OnPacket(CardAck(0x99));
  EXPECT_EQ(host.engine.SequenceNumber(), 1);
}

TEST(SequenceNumber, SendingDoesNotChangeIt) {
  EngineHost host;
  host.engine.SetStartMode(kStartModeArrival);
  host.engine.OnPacket(CardSyncRequest());
  host.Tick();
  ASSERT_EQ(host.written.size(), 2u);
  // With no answer to the first sync reply, the tick resends it unchanged.
  EXPECT_EQ(host.written[0], host.written[1]) << "a resend carries the same numbers";
}

}  // namespace
}  // namespace t6::test
