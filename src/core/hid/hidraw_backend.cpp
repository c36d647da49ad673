#include "core/hid/hidraw_backend.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/hid/card_lock.h"
#include "core/hid/fd_io.h"
#include "core/hid/lock_holder.h"
#include "core/hid/report_descriptor.h"

namespace t6 {
namespace {

ssize_t WriteWhole(int fd, std::span<const std::uint8_t> report) { return ::write(fd, report.data(), report.size()); }

bool WriteGone(int error) { return error == ENODEV; }

NodeOpen Failed(int error) {
  NodeOpen node;
  node.error = error;
  return node;
}

}  // namespace

HidrawBackend::HidrawBackend(UniqueFd fd, ReportLengths lengths, bool numbered)
    : fd_(std::move(fd)), lengths_(lengths), numbered_(numbered) {}

// hidraw's poll reports every node writable, so the limit is met at once; the write itself is
// synchronous: usbhid hands the report to the card and waits, up to 5 s for a card that does not
// take it.
WriteStatus HidrawBackend::Write(std::span<const std::uint8_t> report, int timeoutMs) {
  return WriteWithin(fd_.Get(), report, timeoutMs, WriteWhole, WriteGone);
}

ReadStatus HidrawBackend::Read(int stopFd, std::span<std::uint8_t> chunk, std::size_t& length) {
  ReportBuffer report;
  const std::size_t dataLength =
      std::min({lengths_.input > 0 ? lengths_.input - 1 : 0, chunk.size(), report.size() - 1});
  const std::size_t idLength = numbered_ ? 1 : 0;
  for (;;) {
    if (const auto end = EndOfRead(WaitForInput(fd_.Get(), stopFd))) return *end;
    const ssize_t got = ::read(fd_.Get(), report.data(), idLength + dataLength);
    if (got > 0) {
      length = static_cast<std::size_t>(got) - idLength;
      std::copy_n(report.begin() + static_cast<std::ptrdiff_t>(idLength), length, chunk.begin());
      return ReadStatus::kReport;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    // hidraw answers a read on an unplugged device with EIO once its queue is empty.
    return got < 0 && (errno == EIO || errno == ENODEV) ? ReadStatus::kVanished : ReadStatus::kError;
  }
}

// The lock is taken on the very descriptor that drives the card, so it goes with it; a card held
// by another program is closed again before anything is asked of it.
NodeOpen OpenHidrawNode(const HidrawCandidate& candidate) {
  UniqueFd fd(::open(candidate.devnode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) return Failed(errno);
  if (const int error = LockCard(fd.Get())) {
    if (error != EWOULDBLOCK) return Failed(error);
    NodeOpen node;
    node.holder = FindCardHolder(fd.Get());
    node.busy = CardInUseMessage(node.holder);
    return node;
  }
  int size = 0;
  if (::ioctl(fd.Get(), HIDIOCGRDESCSIZE, &size) < 0) return Failed(errno);
  hidraw_report_descriptor descriptor{};
  // The kernel refuses a request for all HID_MAX_DESCRIPTOR_SIZE bytes, one less it takes.
  descriptor.size = static_cast<std::uint32_t>(std::clamp(size, 0, HID_MAX_DESCRIPTOR_SIZE - 1));
  if (::ioctl(fd.Get(), HIDIOCGRDESC, &descriptor) < 0) return Failed(errno);
  const DescriptorParse parse = ParseReportDescriptor(std::span(descriptor.value).first(descriptor.size));
  NodeOpen node;
  if (!parse.ok) {
    node.unusable = "unreadable report descriptor: " + parse.error;
    return node;
  }
  const ReportLengths lengths{parse.layout.input.withId, parse.layout.output.withId};
  node.backend = std::make_unique<HidrawBackend>(std::move(fd), lengths, parse.layout.numbered);
  return node;
}

}  // namespace t6
