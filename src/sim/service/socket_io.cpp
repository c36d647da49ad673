/*
 * Socket helpers in which every wait polls the socket together with a stop eventfd. WaitFor is the
 * single wait that ReceiveSome, SendAll and Pause build on. They retry on EINTR and EAGAIN, so
 * callers see only success, a stop, a timeout or a failure.
 */
#include "sim/service/socket_io.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>

namespace t6::service {

namespace {

// ReceiveSome grows the buffer by this much before each receive, then shrinks it back to the bytes
// actually taken.
constexpr std::size_t kReceiveChunk = 16 * 1024;

}  // namespace

UniqueFd MakeStopFd() { return UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)); }

void RaiseStop(int stopFd) {
  const std::uint64_t one = 1;
  // Only a counter at its maximum refuses the write, and it is then raised already.
  [[maybe_unused]] const ssize_t written = ::write(stopFd, &one, sizeof one);
}

Ready WaitFor(int fd, short events, int stopFd, int timeoutMs) {
  for (;;) {
    // The stop entry is listed first so that it is checked before the socket when both are ready.
    std::array<pollfd, 2> entries{{{.fd = stopFd, .events = POLLIN, .revents = 0},
                                   {.fd = fd, .events = events, .revents = 0}}};
    const int ready = ::poll(entries.data(), entries.size(), timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Ready::kFailed;
    if (ready == 0) return Ready::kTimedOut;
    if (entries[0].revents != 0) return Ready::kStopped;
    // POLLNVAL marks an invalid fd. POLLHUP or POLLERR still count as ready, so the following recv
    // or send reports them.
    return entries[1].revents & POLLNVAL ? Ready::kFailed : Ready::kReady;
  }
}

bool ReceiveSome(int fd, int stopFd, int timeoutMs, std::string& buffer) {
  for (;;) {
    if (WaitFor(fd, POLLIN, stopFd, timeoutMs) != Ready::kReady) return false;
    const std::size_t old = buffer.size();
    buffer.resize(old + kReceiveChunk);
    const ssize_t got = ::recv(fd, buffer.data() + old, kReceiveChunk, 0);
    buffer.resize(old + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    if (got > 0) return true;
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) return false;
  }
}

bool SendAll(int fd, int stopFd, std::string_view bytes) {
  while (!bytes.empty()) {
    if (WaitFor(fd, POLLOUT, stopFd, -1) != Ready::kReady) return false;
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (sent < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool Pause(int stopFd, std::chrono::milliseconds time) {
  // poll() would take a negative time for no limit at all.
  const auto limit = std::clamp<std::chrono::milliseconds::rep>(time.count(), 0, std::numeric_limits<int>::max());
  // With fd -1, poll ignores the second entry, so only the stop or the timeout can end the wait.
  return WaitFor(-1, 0, stopFd, static_cast<int>(limit)) == Ready::kTimedOut;
}

}  // namespace t6::service
