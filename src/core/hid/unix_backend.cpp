#include "core/hid/unix_backend.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/hid/card_lock.h"
#include "core/hid/fd_io.h"
#include "core/hid/lock_holder.h"

namespace t6 {
namespace {

// MSG_NOSIGNAL: a card gone must give EPIPE, not SIGPIPE that would end the program.
ssize_t SendWhole(int fd, std::span<const std::uint8_t> report) {
  return ::send(fd, report.data(), report.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool SendGone(int error) { return error == EPIPE || error == ECONNRESET || error == ENOTCONN; }

// A SOCK_SEQPACKET recv gives 0 bytes both for an empty datagram and at the end of the
// connection; only the end also raises the hang-up flags.
bool ConnectionEnded(int fd) {
  pollfd entry{.fd = fd, .events = POLLRDHUP, .revents = 0};
  while (::poll(&entry, 1, 0) < 0) {
    if (errno != EINTR) return true;
  }
  return (entry.revents & (POLLRDHUP | POLLHUP)) != 0;
}

OpenStatus StatusOf(int error) {
  switch (error) {
    case ENOENT:
    case ECONNREFUSED: return OpenStatus::kNotFound;
    case EACCES:
    case EPERM: return OpenStatus::kPermissionDenied;
    default: return OpenStatus::kError;
  }
}

OpenResult Failure(const UnixAddress& address, int error) {
  return {StatusOf(error),
          "Cannot connect to the card at " + address.path + ": " + std::generic_category().message(error)};
}

OpenResult LockFailure(const std::string& lockPath, int error, const std::string& reason = {}) {
  return {StatusOf(error), "Cannot lock the card's lock file " + lockPath + ": " +
                               (reason.empty() ? std::generic_category().message(error) : reason)};
}

// 0 when a socket is there, else what a connect to what is there would fail with.
int SocketMissing(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return errno;
  return S_ISSOCK(status.st_mode) ? 0 : ECONNREFUSED;
}

// The lock file, locked; invalid with `failure` set when it could not be opened or is held.
UniqueFd LockCardFile(const std::string& socketPath, OpenResult& failure) {
  OpenedFile opened = OpenCardLockFile(socketPath);
  UniqueFd lock = std::move(opened.fd);
  if (!lock.Valid()) {
    failure = LockFailure(CardLockPath(socketPath), opened.error, opened.reason);
    return lock;
  }
  const int error = LockCard(lock.Get());
  if (error == 0) return lock;
  failure = error == EWOULDBLOCK ? OpenResult{OpenStatus::kBusy, CardInUseMessage(lock.Get())}
                                 : LockFailure(CardLockPath(socketPath), error);
  return UniqueFd();
}

}  // namespace

UnixBackend::UnixBackend(UniqueFd fd, UniqueFd lock, ReportLengths lengths)
    : lock_(std::move(lock)), fd_(std::move(fd)), lengths_(lengths) {}

WriteStatus UnixBackend::Write(std::span<const std::uint8_t> report, int timeoutMs) {
  return WriteWithin(fd_.Get(), report, timeoutMs, SendWhole, SendGone);
}

ReadStatus UnixBackend::Read(int stopFd, std::span<std::uint8_t> chunk, std::size_t& length) {
  const std::size_t dataLength = std::min(lengths_.input - 1, chunk.size());
  for (;;) {
    if (const auto end = EndOfRead(WaitForInput(fd_.Get(), stopFd))) return *end;
    const ssize_t got = ::recv(fd_.Get(), chunk.data(), dataLength, MSG_DONTWAIT);
    if (got > 0) {
      length = static_cast<std::size_t>(got);
      return ReadStatus::kReport;
    }
    if (got == 0) return ConnectionEnded(fd_.Get()) ? ReadStatus::kVanished : ReadStatus::kEmpty;
    if (errno == ECONNRESET) return ReadStatus::kVanished;
    if (errno != EAGAIN && errno != EINTR) return ReadStatus::kError;
  }
}

OpenedBackend ConnectUnix(const UnixAddress& address) {
  sockaddr_un socketAddress{};
  if (address.path.size() >= sizeof socketAddress.sun_path) return {nullptr, Failure(address, ENAMETOOLONG)};
  socketAddress.sun_family = AF_UNIX;
  std::memcpy(socketAddress.sun_path, address.path.data(), address.path.size());
  // The socket is looked for before the lock, so that an address where no card is leaves no lock
  // file behind; the lock is taken before connecting, so that a held card never sees this host.
  if (const int error = SocketMissing(address.path)) return {nullptr, Failure(address, error)};
  OpenResult lockFailure;
  UniqueFd lock = LockCardFile(address.path, lockFailure);
  if (!lock.Valid()) return {nullptr, lockFailure};
  UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.Valid()) return {nullptr, Failure(address, errno)};
  // A Unix connect does not wait for the server to accept: it completes or fails at once, and
  // with EAGAIN when the server's backlog is full.
  if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress) < 0) {
    return {nullptr, Failure(address, errno)};
  }
  return {std::make_unique<UnixBackend>(std::move(fd), std::move(lock), address.lengths),
          {OpenStatus::kOpened, "Connected to the card at " + address.path}};
}

}  // namespace t6
