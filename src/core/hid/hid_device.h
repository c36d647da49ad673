#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>

#include "core/base/trace_sink.h"
#include "core/base/unique_fd.h"
#include "core/hid/lock_holder.h"
#include "core/hid/output_report.h"

namespace t6 {

inline constexpr std::uint16_t kCardVendorId = 0x0416;
inline constexpr std::uint16_t kCardProductId = 0x1291;

// Report lengths as the card's protocol counts them: with the report id byte. The shortest that
// can carry anything is the report id and one byte; the longest is kMaxReportLength.
inline constexpr std::size_t kMinReportLength = 2;
struct ReportLengths {
  std::size_t input = 0;
  std::size_t output = 0;
};

enum class OpenStatus {
  kOpened,
  kNotFound,          // no device with the card's ids, or no socket at the address
  kPermissionDenied,  // the card is there but may not be opened (udev rule missing)
  kBusy,              // another program holds the card's lock; the message names it
  kBadAddress,        // the device address cannot be understood
  kError,             // any other failure; the message says which
};

struct OpenResult {
  OpenStatus status = OpenStatus::kNotFound;
  std::string message;  // for the user: what was tried and why it failed
  std::optional<CardHolder> holder = std::nullopt;  // kBusy: who holds the card, when that could be found
  std::string address = {};  // kOpened: where the card was found (the hidraw node a search picked)
};

inline OpenResult BusyResult(std::optional<CardHolder> holder) {
  return {OpenStatus::kBusy, CardInUseMessage(holder), std::move(holder)};
}

// kEmpty: a report that carries nothing (a virtual card's empty datagram); the reader reads on.
enum class ReadStatus { kReport, kEmpty, kStopped, kVanished, kError };
enum class WriteStatus { kWritten, kTooLong, kTimedOut, kVanished, kError };

// One open device of one backend: hidraw or the virtual card's socket.
class HidBackend {
 public:
  virtual ~HidBackend() = default;
  virtual ReportLengths Lengths() const = 0;
  // Writes one whole output report (report id first), waiting at most `timeoutMs`.
  virtual WriteStatus Write(std::span<const std::uint8_t> report, int timeoutMs) = 0;
  // Waits for one input report, or for `stopFd` to become readable. On kReport, `chunk` holds
  // the report without its report id (Lin - 1 bytes) and `length` their number. Called on the
  // reader thread while Write may run on another.
  virtual ReadStatus Read(int stopFd, std::span<std::uint8_t> chunk, std::size_t& length) = 0;
};

// A backend's open: the backend when `result` says kOpened, else null.
struct OpenedBackend {
  std::unique_ptr<HidBackend> backend;
  OpenResult result;
};

// Finds and opens the card at an address (see HidDevice::FindAndOpen), tracing each device it
// passes over.
OpenedBackend OpenCardAt(const std::string& address, TraceSink& trace);
// What a HidDevice opens cards with: OpenCardAt, or a stand-in that puts a condition of the
// system (a node not yet given to the user) in front of it.
using CardOpener = std::function<OpenedBackend(const std::string& address, TraceSink& trace)>;

// The card: found and opened by address, written to from one thread, read on a reader thread
// of its own that hands each report over as a copy. The trace sink is written from both threads.
class HidDevice {
 public:
  using ReportCallback = std::function<void(std::span<const std::uint8_t> chunk)>;
  using EndCallback = std::function<void(ReadStatus why)>;

  explicit HidDevice(TraceSink& trace = StandardOutputTrace(), CardOpener open = OpenCardAt);
  ~HidDevice();
  HidDevice(const HidDevice&) = delete;
  HidDevice& operator=(const HidDevice&) = delete;

  // `address` is empty (search hidraw for the card's vendor and product), a /dev/hidrawN path
  // (taken for the card whatever its ids), or "unix:PATH[?in=N&out=N]". Closes what was open
  // before, stopping its reader first.
  OpenResult FindAndOpen(const std::string& address = {});
  bool IsOpen() const { return backend_ != nullptr; }
  ReportLengths Lengths() const;

  // Sends one packet as one output report, waiting at most 100 ms for the device to take it, or
  // not at all within a second of a report it did not take in time; nothing is written above
  // Lout - 1 bytes (kTooLong), nor an empty packet (kError).
  WriteStatus WriteReport(std::span<const std::uint8_t> packet);

  // Starts the reader thread, stopping a running one first; `onReport` gets a copy of each report
  // on that thread (the span is valid during the call), and `onEnd` once when the loop ends other
  // than by StopReader, which is only when the device is gone (kVanished). A read error does not
  // end the loop: it reads on after a pause that starts at 10 ms, doubles with each error in a
  // row up to one second and starts again after a good read, so that a device in trouble is
  // neither given up nor spun on; StopReader cuts the pause short. The callbacks must not call
  // StopReader, Close or FindAndOpen. False when nothing is open or no thread could start.
  bool StartReader(ReportCallback onReport, EndCallback onEnd);
  // Wakes the reader at once and joins it; does nothing when no reader runs.
  void StopReader();
  void Close();

 private:
  void ReadLoop(HidBackend& backend, int stopFd, const ReportCallback& onReport, const EndCallback& onEnd);

  TraceSink* trace_;
  CardOpener open_;
  std::unique_ptr<HidBackend> backend_;
  // When the first write of the current spell of writes the device did not take timed out.
  std::optional<std::chrono::steady_clock::time_point> notTakingSince_;
  // An eventfd, one per reader: the reader sleeps in poll on it and on the device alone, so that
  // StopReader wakes it at once without any polling interval.
  UniqueFd stopFd_;
  std::thread reader_;
};

}  // namespace t6
