#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>

#include "core/hid/hid_device.h"

namespace t6 {

enum class Wake { kReadable, kStop, kHangUp, kError };

// Waits without limit until `fd` has data or `stopFd` is readable; a stop request wins over
// data. `kHangUp` only when nothing is left to read.
Wake WaitForInput(int fd, int stopFd);

// Waits at most `timeoutMs` for `stopFd` to become readable; true when it did.
bool StopRequestedWithin(int stopFd, int timeoutMs);

// What a read loop returns for a wake-up other than data; nothing when there is data to read.
inline std::optional<ReadStatus> EndOfRead(Wake wake) {
  switch (wake) {
    case Wake::kReadable: return std::nullopt;
    case Wake::kStop: return ReadStatus::kStopped;
    case Wake::kHangUp: return ReadStatus::kVanished;
    case Wake::kError: return ReadStatus::kError;
  }
  return ReadStatus::kError;
}

// How one backend puts a whole report into its descriptor: the result and errno of write(2).
using PutReport = ssize_t (*)(int fd, std::span<const std::uint8_t> report);
// Whether an errno from `PutReport` means that the device has gone.
using IsGone = bool (*)(int error);

// Writes `report` whole, waiting at most `timeoutMs` for the descriptor to take it.
WriteStatus WriteWithin(int fd, std::span<const std::uint8_t> report, int timeoutMs, PutReport put, IsGone gone);

}  // namespace t6
