#include "sim/program/socket_transport.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <utility>

#include "core/hid/card_lock.h"
#include "core/hid/output_report.h"

namespace t6::cardsim {

namespace {

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// A Unix socket reports the hang-up as soon as its peer closes, before all it sent has been read.
bool HungUp(int fd) {
  pollfd entry{fd, POLLRDHUP, 0};
  return ::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

}  // namespace

SocketTransport::SocketTransport(std::string path, std::size_t maxHosts, const Diagnostics& log)
    : path_(std::move(path)), maxHosts_(maxHosts), log_(log) {}

// The lock file is there before the socket, so that a host that may not write in the socket's
// folder can still take the card's lock; like a USB card's node, it belongs to the card for good
// and is never removed.
bool SocketTransport::Arrive() {
  if (const OpenedFile lock = OpenCardLockFile(path_); !lock.fd.Valid()) {
    log_.Line("cannot make the card's lock file " + CardLockPath(path_) + ": " + lock.reason);
    return false;
  }
  std::string error;
  listener_ = ListeningSocket::Open(path_, error);
  if (!listener_) {
    log_.Line(error);
    return false;
  }
  log_.Line("listening on " + path_);
  return true;
}

// Every host loses its connection and sees the socket file go.
void SocketTransport::Leave() {
  hosts_.clear();
  listener_.reset();
}

// A report waiting for room in a host's socket holds back the card's next one, so that a host
// that never reads cannot make the card queue without end. A host is not watched at all while
// it has nothing to give or take: its hang-up waits for its turn.
TransportWaits SocketTransport::Waits(const ClockedCard& card) const {
  TransportWaits waits{{listener_ ? listener_->Fd() : -1, POLLIN, 0}};
  for (const Host& host : hosts_) {
    const short events = host.unsent ? POLLOUT : card.HasRoomForHostReport() ? POLLIN : 0;
    waits.push_back({events != 0 ? host.connection.Get() : -1, events, 0});
  }
  return waits;
}

// A new host may close a connection another entry speaks of, so those wait for the next round.
// Serving one host may end it, so each is looked up again by its id.
void SocketTransport::Serve(std::span<const pollfd> woken, ClockedCard& card, Clock::time_point now) {
  if (woken[0].revents != 0) {
    AcceptHost(card, now);
    return;
  }
  std::vector<HostId> ready;
  for (std::size_t at = 0; at < hosts_.size() && at + 1 < woken.size(); ++at) {
    if (woken[at + 1].revents != 0) ready.push_back(hosts_[at].id);
  }
  for (const HostId id : ready) ServeHost(id, card, now);
}

// A host that has closed is no longer there, even when the card has not read up to its end yet
// (it may hold a report back for the report delay): a new host can take its place straight away.
void SocketTransport::AcceptHost(ClockedCard& card, Clock::time_point now) {
  UniqueFd connection = listener_->Accept();
  if (!connection.Valid()) return;
  if (hosts_.size() >= maxHosts_) DropHungUpHosts(card);
  if (hosts_.size() >= maxHosts_) {
    log_.Line("refused a host: --max-hosts " + std::to_string(maxHosts_) + " reached");
    return;
  }
  const HostId id = nextHost_++;
  hosts_.push_back({id, std::move(connection), std::nullopt});
  card.Connect(id, now);
  log_.Line("host connected");
}

void SocketTransport::DropHungUpHosts(ClockedCard& card) {
  std::vector<HostId> gone;
  for (const Host& host : hosts_) {
    if (HungUp(host.connection.Get())) gone.push_back(host.id);
  }
  for (const HostId id : gone) HostLeft(id, card);
}

void SocketTransport::ServeHost(HostId id, ClockedCard& card, Clock::time_point now) {
  Host* host = Find(id);
  if (!host) return;
  if (host->unsent) {
    SendUnsent(*host, card);
  } else {
    ReadFromHost(*host, card, now);
  }
}

// One datagram is one report. MSG_TRUNC tells a datagram's real length even when it is longer
// than any report, which the card then never sees. Several hosts may have a report ready when
// the card has room for one: the first served takes the room, and goes behind the others, so
// that hosts take turns in the order they waited.
void SocketTransport::ReadFromHost(Host& host, ClockedCard& card, Clock::time_point now) {
  if (!card.HasRoomForHostReport()) return;
  std::array<std::uint8_t, kMaxReportLength + 1> datagram;
  const ssize_t got = ::recv(host.connection.Get(), datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_TRUNC);
  if (got < 0 && WouldBlock(errno)) return;
  // 0 is the connection's end; an empty datagram would read the same, and no host writes one.
  if (got <= 0) {
    HostLeft(host.id, card);
  } else if (static_cast<std::size_t>(got) > datagram.size()) {
    log_.Line("violation: datagram of " + std::to_string(got) + " bytes, longer than any report");
  } else {
    card.PutHostReport(std::span(datagram).first(static_cast<std::size_t>(got)), now);
    ToTheBack(host.id);
  }
}

void SocketTransport::ToTheBack(HostId id) {
  const auto host = Position(id);
  if (host != hosts_.end()) std::rotate(host, host + 1, hosts_.end());
}

// Every report goes to every host, as a hidraw node hands each report to everyone who has it
// open; the card's next one waits until every host has taken this one.
void SocketTransport::SendDue(ClockedCard& card, Clock::time_point now) {
  while (!AnyUnsent()) {
    const std::optional<std::vector<std::uint8_t>> report = card.TakeDueReport(now);
    if (!report) return;
    std::vector<HostId> ids;
    for (Host& host : hosts_) {
      host.unsent = *report;
      ids.push_back(host.id);
    }
    for (const HostId id : ids) {
      if (Host* host = Find(id)) SendUnsent(*host, card);
    }
  }
}

// A host still waiting for room in its socket is served again when poll() finds the room.
void SocketTransport::SendUnsent(Host& host, ClockedCard& card) {
  if (::send(host.connection.Get(), host.unsent->data(), host.unsent->size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
    if (!WouldBlock(errno)) HostLeft(host.id, card);
    return;
  }
  host.unsent.reset();
}

bool SocketTransport::AnyUnsent() const {
  return std::any_of(hosts_.begin(), hosts_.end(), [](const Host& host) { return host.unsent.has_value(); });
}

std::optional<Clock::time_point> SocketTransport::NextSend(const ClockedCard& card) const {
  if (AnyUnsent()) return std::nullopt;
  return card.NextReport();
}

void SocketTransport::HostLeft(HostId id, ClockedCard& card) {
  log_.Line("host left");
  std::erase_if(hosts_, [id](const Host& host) { return host.id == id; });
  card.Disconnect(id);
}

std::vector<SocketTransport::Host>::iterator SocketTransport::Position(HostId id) {
  return std::find_if(hosts_.begin(), hosts_.end(), [id](const Host& h) { return h.id == id; });
}

SocketTransport::Host* SocketTransport::Find(HostId id) {
  const auto host = Position(id);
  return host == hosts_.end() ? nullptr : &*host;
}

}  // namespace t6::cardsim
