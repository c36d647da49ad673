/*
 * Opens the card by address and runs its link. OpenCardAt picks and opens a backend, and HidDevice
 * owns it, writes output reports with a short wait, and runs a reader thread that hands each input
 * report to a callback. The reader's waits watch an eventfd: StopReader writes to it and joins the
 * thread. Close stops the reader before it drops the backend the thread reads from. After a write
 * times out, later writes within one second get no wait.
 */
#include "core/hid/hid_device.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "core/hid/device_address.h"
#include "core/hid/fd_io.h"
#include "core/hid/hidraw_backend.h"
#include "core/hid/hidraw_enumerate.h"
#include "core/hid/unix_backend.h"

namespace t6 {
namespace {

// The longest wait for room on a write outside the not-taking spell.
constexpr int kWriteTimeoutMs = 100;
// After a write the card did not take in time, the next ones within this time only try: a card
// that stopped reading would otherwise hold the loop for the full wait on every report.
constexpr auto kNotTakingSpell = std::chrono::seconds(1);
// Read error pauses start at 10 ms and double after each error: 10, 20, ..., 640, then 1000 ms at
// most. A report resets them to 10 ms.
constexpr int kFirstReadErrorPauseMs = 10;
constexpr int kLongestReadErrorPauseMs = 1000;

OpenedBackend SearchHidraw(TraceSink& trace) {
  const HidrawList list = ListHidrawNodes();
  if (!list.ok) return {nullptr, {OpenStatus::kError, list.error}};
  // The nodes found go to SelectCard, with OpenHidrawNode as the way to open each one.
  return SelectCard(list.candidates, OpenHidrawNode, trace);
}

}  // namespace

OpenedBackend OpenCardAt(const std::string& address, TraceSink& trace) {
  switch (KindOf(address)) {
    case AddressKind::kHidrawSearch: return SearchHidraw(trace);
    case AddressKind::kHidrawNode: {
      // The user named the node: it is taken for the card whatever its ids.
      const HidrawCandidate node{0, address, kCardVendorId, kCardProductId};
      return SelectCard(std::span(&node, 1), OpenHidrawNode, trace);
    }
    case AddressKind::kUnix: {
      const UnixAddressParse parse = ParseUnixAddress(address);
      if (!parse.ok) return {nullptr, {OpenStatus::kBadAddress, parse.error}};
      OpenedBackend opened = ConnectUnix(parse.address);
      // The address is recorded in the result only when a backend was opened.
      if (opened.backend) opened.result.address = address;
      return opened;
    }
    case AddressKind::kBad: break;
  }
  return {nullptr, {OpenStatus::kBadAddress, BadAddressMessage(address)}};
}

HidDevice::HidDevice(TraceSink& trace, CardOpener open) : trace_(&trace), open_(std::move(open)) {}

HidDevice::~HidDevice() { Close(); }

OpenResult HidDevice::FindAndOpen(const std::string& address) {
  // Any earlier reader and backend are ended before the new open, so two backends are never held
  // at once.
  Close();
  OpenedBackend opened = open_(address, *trace_);
  backend_ = std::move(opened.backend);
  return opened.result;
}

// Without a backend, the lengths are ReportLengths' defaults.
ReportLengths HidDevice::Lengths() const { return backend_ ? backend_->Lengths() : ReportLengths{}; }

WriteStatus HidDevice::WriteReport(std::span<const std::uint8_t> packet) {
  if (!backend_ || packet.empty()) return WriteStatus::kError;
  ReportBuffer report;
  const std::size_t length = BuildOutputReport(packet, backend_->Lengths().output, report);
  // A length of 0 means the packet did not fit the backend's output report length.
  if (length == 0) return WriteStatus::kTooLong;
  const auto now = std::chrono::steady_clock::now();
  // For example, after a timeout at t=0, a write at 0.5 s gets 0 ms. If that one also times out,
  // the spell is not renewed, so a write at 1.2 s waits the full 100 ms again.
  const bool notTaking = notTakingSince_ && now - *notTakingSince_ < kNotTakingSpell;
  const WriteStatus status = backend_->Write(std::span(report).first(length), notTaking ? 0 : kWriteTimeoutMs);
  if (status == WriteStatus::kTimedOut) {
    if (!notTaking) notTakingSince_ = now;
  } else {
    // Any result other than a timeout, including an error, ends the spell.
    notTakingSince_.reset();
  }
  return status;
}

bool HidDevice::StartReader(ReportCallback onReport, EndCallback onEnd) {
  StopReader();
  if (!backend_) return false;
  // Non-blocking and close-on-exec; its only use is the single stop write.
  stopFd_.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!stopFd_.Valid()) return false;
  try {
    // The thread holds a reference to the backend, so the backend must live until StopReader has
    // joined; Close and FindAndOpen keep that order.
    reader_ = std::thread(&HidDevice::ReadLoop, this, std::ref(*backend_), stopFd_.Get(), std::move(onReport),
                          std::move(onEnd));
  } catch (const std::system_error&) {
    // std::thread throws system_error when it cannot start a thread; the eventfd is then closed
    // and false returned.
    stopFd_.Reset();
    return false;
  }
  return true;
}

void HidDevice::StopReader() {
  if (!reader_.joinable()) return;
  const std::uint64_t one = 1;
  // Cannot fail: the counter is written once per eventfd, far below its limit.
  [[maybe_unused]] const ssize_t written = ::write(stopFd_.Get(), &one, sizeof one);
  // The join comes before Reset, so the reader never polls a closed or reused descriptor.
  reader_.join();
  stopFd_.Reset();
}

void HidDevice::Close() {
  StopReader();
  backend_.reset();
  notTakingSince_.reset();
}

void HidDevice::ReadLoop(HidBackend& backend, int stopFd, const ReportCallback& onReport, const EndCallback& onEnd) {
  // Named so that tools (top -H, /proc) can tell the reader from the program's other threads.
  pthread_setname_np(pthread_self(), "t6-reader");
  ReportBuffer chunk;
  int errorPauseMs = kFirstReadErrorPauseMs;
  for (;;) {
    std::size_t length = 0;
    const ReadStatus status = backend.Read(stopFd, chunk, length);
    switch (status) {
      case ReadStatus::kReport:
        errorPauseMs = kFirstReadErrorPauseMs;
        // std::min keeps the span inside the buffer even if the backend reports a longer length.
        if (onReport) onReport(std::span<const std::uint8_t>(chunk).first(std::min(length, chunk.size())));
        continue;
      case ReadStatus::kEmpty:
        trace_->WriteLine("empty report ignored");
        continue;
      case ReadStatus::kError:
        // A stop during the pause ends the loop without calling onEnd.
        if (StopRequestedWithin(stopFd, errorPauseMs)) return;
        errorPauseMs = std::min(errorPauseMs * 2, kLongestReadErrorPauseMs);
        continue;
      case ReadStatus::kVanished:
        trace_->WriteLine("device disconect");
        // onEnd runs only when the device vanishes; a stop ends the thread silently.
        if (onEnd) onEnd(status);
        return;
      case ReadStatus::kStopped:
        return;
    }
  }
}

}  // namespace t6
