#pragma once

#include <string>

#include "core/base/unique_fd.h"
#include "core/hid/hid_device.h"
#include "core/hid/hidraw_search.h"

namespace t6 {

// A /dev/hidraw node, opened read-write and non-blocking.
class HidrawBackend final : public HidBackend {
 public:
  HidrawBackend(UniqueFd fd, ReportLengths lengths, bool numbered);
  ReportLengths Lengths() const override { return lengths_; }
  WriteStatus Write(std::span<const std::uint8_t> report, int timeoutMs) override;
  ReadStatus Read(int stopFd, std::span<std::uint8_t> chunk, std::size_t& length) override;

 private:
  UniqueFd fd_;
  ReportLengths lengths_;
  bool numbered_;  // hidraw puts the report id in front of each report only then
};

// Opens the node and reads its report lengths from its report descriptor.
NodeOpen OpenHidrawNode(const HidrawCandidate& candidate);

}  // namespace t6
