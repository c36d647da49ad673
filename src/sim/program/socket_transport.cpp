#include "sim/program/socket_transport.h"

#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <string>
#include <utility>

#include "core/link/output_report.h"

namespace t6::cardsim {

namespace {

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// A Unix socket reports the hang-up as soon as its peer closes, before all it sent has been read.
bool HungUp(int fd) {
  pollfd entry{fd, POLLRDHUP, 0};
  return ::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

}  // namespace

SocketTransport::SocketTransport(std::string path, const Diagnostics& log) : path_(std::move(path)), log_(log) {}

bool SocketTransport::Arrive() {
  std::string error;
  listener_ = ListeningSocket::Open(path_, error);
  if (!listener_) {
    log_.Line(error);
    return false;
  }
  log_.Line("listening on " + path_);
  return true;
}

// The host loses its connection and sees the socket file go.
void SocketTransport::Leave() {
  host_.Reset();
  unsent_.reset();
  listener_.reset();
}

// A report waiting for room in the socket holds back the host's next one, so that a host that
// never reads cannot make the card queue without end. Not watched at all while it has nothing to
// give or take: a hang-up waits for its turn.
TransportWaits SocketTransport::Waits(bool takeHostReport) const {
  const short hostEvents = !host_.Valid() ? 0 : unsent_ ? POLLOUT : takeHostReport ? POLLIN : 0;
  return {{
      {listener_ ? listener_->Fd() : -1, POLLIN, 0},
      {hostEvents != 0 ? host_.Get() : -1, hostEvents, 0},
  }};
}

// A new host may close the connection the other entry speaks of, so that one waits for the next round.
void SocketTransport::Serve(std::span<const pollfd> woken, ClockedCard& card, Clock::time_point now) {
  if (woken[0].revents != 0) {
    AcceptHost(card, now);
    return;
  }
  if (woken[1].revents == 0) return;
  if (unsent_) {
    SendDue(card, now);
  } else {
    ReadFromHost(card, now);
  }
}

// A host that has closed is no longer there, even when the card has not read up to its end yet
// (it may hold a report back for the report delay): the next host can come in straight away.
void SocketTransport::AcceptHost(ClockedCard& card, Clock::time_point now) {
  UniqueFd connection = listener_->Accept();
  if (!connection.Valid()) return;
  if (host_.Valid() && !HungUp(host_.Get())) {
    log_.Line("refused a second host");
    return;
  }
  if (host_.Valid()) HostLeft(card, now);
  host_ = std::move(connection);
  log_.Line("host connected");
}

// One datagram is one report. MSG_TRUNC tells a datagram's real length even when it is longer
// than any report, which the card then never sees.
void SocketTransport::ReadFromHost(ClockedCard& card, Clock::time_point now) {
  std::array<std::uint8_t, kMaxReportLength + 1> datagram;
  const ssize_t got = ::recv(host_.Get(), datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_TRUNC);
  if (got < 0 && WouldBlock(errno)) return;
  // 0 is the connection's end; an empty datagram would read the same, and no host writes one.
  if (got <= 0) {
    HostLeft(card, now);
  } else if (static_cast<std::size_t>(got) > datagram.size()) {
    log_.Line("violation: datagram of " + std::to_string(got) + " bytes, longer than any report");
  } else {
    card.PutHostReport(std::span(datagram).first(static_cast<std::size_t>(got)), now);
  }
}

void SocketTransport::SendDue(ClockedCard& card, Clock::time_point now) {
  while (host_.Valid()) {
    if (!unsent_) unsent_ = card.TakeDueReport(now);
    if (!unsent_) return;
    if (::send(host_.Get(), unsent_->data(), unsent_->size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
      if (!WouldBlock(errno)) HostLeft(card, now);
      return;
    }
    unsent_.reset();
  }
}

void SocketTransport::HostLeft(ClockedCard& card, Clock::time_point now) {
  log_.Line("host left");
  host_.Reset();
  unsent_.reset();
  card.Restart(now);
}

}  // namespace t6::cardsim
