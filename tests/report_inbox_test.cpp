/*
 * Drives ReportInbox with EA data reports framed as the card frames them. The first Add to an
 * empty inbox answers kWake, so the loop is told once per batch, and TakeAll hands the reports
 * over in arrival order and empties the inbox. When full, the inbox drops its oldest lone battery
 * report to take a new one and reports that once through DroppingBegan; with none to drop it
 * answers kOverflow once and kRefused afterwards. IsLoneBatteryReport decides which reports count
 * as battery reports.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/card/report_inbox.h"
#include "core/device/opcodes.h"
#include "core/link/link_packet.h"

namespace t6 {
namespace {

// EA data reports as the card frames them, their sequence numbers moving on.
class Reports {
 public:
  std::vector<std::uint8_t> Battery() { return Ea({opcode::kBatteryReport, 0x72, 0x01}); }
  std::vector<std::uint8_t> Other() { return Ea({opcode::kReverbReply, 1, 2, 3}); }

 private:
  // Prefixes the session identifier, encodes into a 63-byte buffer and cuts the buffer to the
  // length EncodeLinkPacket reports. The rising sequence number keeps two reports of the same data
  // unequal, so the order checks mean something.
  std::vector<std::uint8_t> Ea(std::vector<std::uint8_t> data) {
    data.insert(data.begin(), kEaSessionIdentifier.begin(), kEaSessionIdentifier.end());
    std::vector<std::uint8_t> report(63);
    const PacketHeader header{kControlAck, ++sequence_, 0, kSessionEa};
    report.resize(EncodeLinkPacket(header, data, report));
    return report;
  }
  std::uint8_t sequence_ = 0;
};

TEST(ReportInbox, TellsTheLoopOncePerBatchAndHandsOverInOrder) {
  Reports make;
  ReportInbox inbox;
  const auto first = make.Other();
  const auto second = make.Battery();
  EXPECT_EQ(inbox.Add(first), ReportInbox::Put::kWake);
  EXPECT_EQ(inbox.Add(second), ReportInbox::Put::kQueued);
  const auto taken = inbox.TakeAll();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0], first);
  EXPECT_EQ(taken[1], second);
  // Once TakeAll has emptied it, the inbox wakes the loop again on the next report.
  EXPECT_EQ(inbox.Add(first), ReportInbox::Put::kWake);
}

// Full, it makes room by dropping the oldest battery report; the others keep their order.
TEST(ReportInbox, AFullInboxDropsTheOldestBatteryReport) {
  Reports make;
  ReportInbox inbox;
  const auto oldBattery = make.Battery();
  inbox.Add(oldBattery);
  std::vector<std::vector<std::uint8_t>> others;
  // The old battery report plus kLimit - 1 others fill the inbox exactly.
  while (others.size() + 1 < ReportInbox::kLimit) {
    others.push_back(make.Other());
    inbox.Add(others.back());
  }
  const auto newBattery = make.Battery();
  EXPECT_EQ(inbox.Add(newBattery), ReportInbox::Put::kQueued);
  EXPECT_TRUE(inbox.DroppingBegan());
  EXPECT_FALSE(inbox.DroppingBegan()) << "told once";
  const auto taken = inbox.TakeAll();
  ASSERT_EQ(taken.size(), ReportInbox::kLimit);
  // The first kept report is the first of the others, so the old battery report was the one
  // dropped.
  EXPECT_EQ(taken.front(), others.front());
  EXPECT_EQ(taken.back(), newBattery);
}

// Full of reports that carry state, it overflows once and takes nothing more.
TEST(ReportInbox, OverflowsWhenNothingCanBeDropped) {
  Reports make;
  ReportInbox inbox;
  for (std::size_t i = 0; i < ReportInbox::kLimit; ++i) inbox.Add(make.Other());
  EXPECT_EQ(inbox.Add(make.Battery()), ReportInbox::Put::kOverflow);
  // Refused reports are not stored: the inbox still holds kLimit.
  EXPECT_EQ(inbox.Add(make.Battery()), ReportInbox::Put::kRefused);
  EXPECT_EQ(inbox.TakeAll().size(), ReportInbox::kLimit);
}

TEST(ReportInbox, KnowsALoneBatteryReport) {
  Reports make;
  EXPECT_TRUE(IsLoneBatteryReport(make.Battery()));
  EXPECT_FALSE(IsLoneBatteryReport(make.Other()));
  auto cut = make.Battery();
  cut.resize(11);  // the packet goes on in the next report
  EXPECT_FALSE(IsLoneBatteryReport(cut));
  // Two bytes are too few to hold a packet.
  EXPECT_FALSE(IsLoneBatteryReport(std::vector<std::uint8_t>{0xFF, 0x5A}));
}

}  // namespace
}  // namespace t6
