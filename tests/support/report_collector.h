#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "core/hid/hid_device.h"
#include "support/hid_card_socket.h"

namespace t6::test {

// What the reader hands over, kept for the test thread.
class Collector {
 public:
  HidDevice::ReportCallback OnReport() {
    return [this](std::span<const std::uint8_t> chunk) {
      const std::lock_guard lock(mutex_);
      reports_.emplace_back(chunk.begin(), chunk.end());
      changed_.notify_all();
    };
  }
  HidDevice::EndCallback OnEnd() {
    return [this](ReadStatus why) {
      const std::lock_guard lock(mutex_);
      ends_.push_back(why);
      changed_.notify_all();
    };
  }

  // The reports, once there are `count` of them, or those there are after the hang limit.
  std::vector<std::vector<std::uint8_t>> WaitForReports(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(test::kHangLimitMs), [&] { return reports_.size() >= count; });
    return reports_;
  }
  std::vector<ReadStatus> WaitForEnd() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(test::kHangLimitMs), [&] { return !ends_.empty(); });
    return ends_;
  }
  std::vector<ReadStatus> Ends() {
    const std::lock_guard lock(mutex_);
    return ends_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::vector<std::uint8_t>> reports_;
  std::vector<ReadStatus> ends_;
};

}  // namespace t6::test
