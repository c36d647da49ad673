#include "sim/service/stop_signal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>

namespace t6::service {

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void StopSignal::Raise() const {
  const std::uint64_t one = 1;
  // Only a counter at its maximum refuses the write, and it is then raised already.
  [[maybe_unused]] const ssize_t written = ::write(fd_.Get(), &one, sizeof one);
}

StopSignal::Wait StopSignal::WaitFor(int fd, short events, int timeoutMs) const {
  for (;;) {
    std::array<pollfd, 2> entries{{{.fd = fd_.Get(), .events = POLLIN, .revents = 0},
                                   {.fd = fd, .events = events, .revents = 0}}};
    const int ready = ::poll(entries.data(), entries.size(), timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Wait::kFailed;
    if (ready == 0) return Wait::kTimedOut;
    if (entries[0].revents != 0) return Wait::kStopped;
    return entries[1].revents & POLLNVAL ? Wait::kFailed : Wait::kReady;
  }
}

bool StopSignal::Pause(std::chrono::milliseconds time) const {
  // poll() would take a negative time for no limit at all.
  const auto limit = std::clamp<std::chrono::milliseconds::rep>(time.count(), 0, std::numeric_limits<int>::max());
  return WaitFor(-1, 0, static_cast<int>(limit)) == Wait::kTimedOut;
}

}  // namespace t6::service
