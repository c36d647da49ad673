#pragma once

#include "core/base/unique_fd.h"
#include "core/hid/device_address.h"
#include "core/hid/hid_device.h"

namespace t6 {

// The virtual card's end: a Unix SOCK_SEQPACKET connection on which one datagram is one report.
// The host sends the whole output report (report id 0 first); the card sends the input report's
// data alone, Lin - 1 bytes. A datagram of another size from the card is passed on as far as it
// fits: a shorter one whole, a longer one cut to Lin - 1 bytes (the kernel drops the rest); an
// empty one carries no report (kEmpty) and does not end the connection.
// The card's lock file stays locked for as long as the connection is open.
class UnixBackend final : public HidBackend {
 public:
  UnixBackend(UniqueFd fd, UniqueFd lock, ReportLengths lengths);
  ReportLengths Lengths() const override { return lengths_; }
  WriteStatus Write(std::span<const std::uint8_t> report, int timeoutMs) override;
  ReadStatus Read(int stopFd, std::span<std::uint8_t> chunk, std::size_t& length) override;

 private:
  UniqueFd lock_;  // declared first, so that it is released only once the connection is closed
  UniqueFd fd_;
  ReportLengths lengths_;
};

// Connects to the card's socket under the card's lock: kNotFound when nobody listens there,
// kPermissionDenied when the socket may not be opened, kBusy, without connecting, when another
// program holds the lock.
OpenedBackend ConnectUnix(const UnixAddress& address);

}  // namespace t6
