#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <vector>

namespace t6 {

// The reports of one link between the reader thread and the loop. A card may send faster than the
// host takes its reports in (a flood, or a loop held up): the inbox holds at most kLimit of them,
// making room by dropping the oldest lone battery report, which a later one supersedes. When none
// is queued the inbox overflows and takes nothing more: the link cannot be followed any longer.
class ReportInbox {
 public:
  static constexpr std::size_t kLimit = 256;

  enum class Put {
    kWake,      // queued into an empty inbox: the loop must be told
    kQueued,    // queued behind others the loop is told of already
    kOverflow,  // the inbox is full of reports that cannot be dropped: nothing more is queued
    kRefused,   // after an overflow: nothing is queued any more
  };

  Put Add(std::span<const std::uint8_t> report);
  // Everything queued, oldest first; the inbox is empty afterwards.
  std::deque<std::vector<std::uint8_t>> TakeAll();
  // True once, the first time it is asked after the inbox began dropping battery reports.
  bool DroppingBegan();

 private:
  bool DropOldestBatteryReport();

  std::mutex mutex_;
  std::deque<std::vector<std::uint8_t>> reports_;
  bool dropping_ = false;
  bool dropTold_ = false;
  bool overflowed_ = false;
};

// Whether `report` holds one whole battery report and nothing else.
bool IsLoneBatteryReport(std::span<const std::uint8_t> report);

}  // namespace t6
