/*
 * Holds the poll-based waits the backends share: waiting for input or a stop signal, pausing while
 * watching the stop descriptor, and writing one report before a deadline. Each loop repeats poll
 * after EINTR and works out the time left from one steady-clock deadline, so an interrupted wait
 * never runs past the deadline.
 */
#include "core/hid/fd_io.h"

#include <poll.h>

#include <array>
#include <cerrno>
#include <chrono>

namespace t6 {
namespace {

using Clock = std::chrono::steady_clock;

enum class Room { kReady, kTimedOut, kHangUp, kError };

Room WaitForRoom(int fd, Clock::time_point deadline) {
  for (;;) {
    // Rounded up so that, for example, 0.3 ms left polls for 1 ms rather than 0. Once the deadline
    // has passed, poll gets 0 and only checks.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd entry{.fd = fd, .events = POLLOUT, .revents = 0};
    const int ready = ::poll(&entry, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Room::kError;
    if (ready == 0) return Room::kTimedOut;
    if (entry.revents & POLLOUT) return Room::kReady;
    // No POLLOUT means a hang-up or error, read as the device going; POLLNVAL and anything else is
    // an error.
    return entry.revents & (POLLHUP | POLLERR) ? Room::kHangUp : Room::kError;
  }
}

}  // namespace

Wake WaitForInput(int fd, int stopFd) {
  for (;;) {
    std::array<pollfd, 2> entries{
        {{.fd = stopFd, .events = POLLIN, .revents = 0}, {.fd = fd, .events = POLLIN, .revents = 0}}};
    // A timeout of -1 waits with no limit.
    const int ready = ::poll(entries.data(), entries.size(), -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Wake::kError;
    // The stop descriptor is looked at first, and any event on it counts as a stop, even with data
    // pending on `fd`.
    if (entries[0].revents != 0) return Wake::kStop;
    if (entries[1].revents & POLLIN) return Wake::kReadable;
    // POLLIN is tested before hang-up, so data left behind a hang-up is still read first.
    if (entries[1].revents & (POLLHUP | POLLERR)) return Wake::kHangUp;
    return Wake::kError;  // POLLNVAL: the descriptor is not open
  }
}

bool StopRequestedWithin(int stopFd, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd entry{.fd = stopFd, .events = POLLIN, .revents = 0};
    const int ready = ::poll(&entry, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready < 0 && errno == EINTR) continue;
    // A poll failure other than EINTR counts as no stop request.
    return ready > 0;
  }
}

WriteStatus WriteWithin(int fd, std::span<const std::uint8_t> report, int timeoutMs, PutReport put, IsGone gone) {
  // One deadline covers every retry, so repeated EAGAIN cannot stretch the wait past timeoutMs.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    switch (WaitForRoom(fd, deadline)) {
      case Room::kReady: break;
      case Room::kTimedOut: return WriteStatus::kTimedOut;
      case Room::kHangUp: return WriteStatus::kVanished;
      case Room::kError: return WriteStatus::kError;
    }
    const ssize_t written = put(fd, report);
    if (written >= 0) {
      // A partial write is not resumed; it is reported as an error.
      return static_cast<std::size_t>(written) == report.size() ? WriteStatus::kWritten : WriteStatus::kError;
    }
    // Room for the report may be taken between poll and write; wait again until the deadline.
    if (errno == EAGAIN || errno == EINTR) continue;
    return gone(errno) ? WriteStatus::kVanished : WriteStatus::kError;
  }
}

}  // namespace t6
