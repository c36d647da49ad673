/*
 * A bounded queue of raw reports, shared under one mutex by the reader thread, which calls Add,
 * and the loop, which calls TakeAll and DroppingBegan. Room is made only by dropping lone battery
 * reports.
 */
#include "core/card/report_inbox.h"

#include <algorithm>
#include <utility>

#include "core/device/opcodes.h"
#include "core/link/link_packet.h"

namespace t6 {

ReportInbox::Put ReportInbox::Add(std::span<const std::uint8_t> report) {
  std::lock_guard lock(mutex_);
  // Overflow is permanent: TakeAll does not clear it, so after one overflow every later Add is
  // refused.
  if (overflowed_) return Put::kRefused;
  // With 256 reports queued and one battery report among them, that report is removed and the new
  // one appended, so the size stays 256.
  if (reports_.size() >= kLimit && !DropOldestBatteryReport()) {
    overflowed_ = true;
    return Put::kOverflow;
  }
  reports_.emplace_back(report.begin(), report.end());
  return reports_.size() == 1 ? Put::kWake : Put::kQueued;
}

std::deque<std::vector<std::uint8_t>> ReportInbox::TakeAll() {
  std::lock_guard lock(mutex_);
  return std::exchange(reports_, {});
}

bool ReportInbox::DroppingBegan() {
  std::lock_guard lock(mutex_);
  if (!dropping_ || dropTold_) return false;
  dropTold_ = true;
  return true;
}

bool ReportInbox::DropOldestBatteryReport() {
  const auto battery = std::find_if(reports_.begin(), reports_.end(),
                                    [](const std::vector<std::uint8_t>& report) { return IsLoneBatteryReport(report); });
  if (battery == reports_.end()) return false;
  reports_.erase(battery);
  dropping_ = true;
  return true;
}

bool IsLoneBatteryReport(std::span<const std::uint8_t> report) {
  constexpr std::size_t kOpcodeAt = offset::kPayload + kEaSessionIdentifier.size();
  if (report.size() <= kOpcodeAt || report[0] != kPacketStart1 || report[1] != kPacketStart2) return false;
  const std::size_t length = ReadBigEndian16(report, offset::kLength);
  return length > kOpcodeAt && length <= report.size() && report[offset::kSession] == kSessionEa &&
         report[kOpcodeAt] == opcode::kBatteryReport;
}

}  // namespace t6
