#include "sim/program/card_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <string>
#include <system_error>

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

CardServer::CardServer(const ProgramOptions& options, SignalEvents& signals, const Diagnostics& log)
    : options_(options),
      signals_(signals),
      log_(log),
      card_(options.card, options.faults, options.reportDelay, log, Clock::now()),
      vanishAfterBlocks_(options.vanishAfterBlocks) {}

int CardServer::Run() {
  if (!Arrive()) return 1;
  for (;;) {
    Next next = OnTime(Clock::now());
    if (next == Next::kServe) next = WaitAndServe();
    if (next != Next::kServe) return next == Next::kStop ? 0 : 1;
  }
}

CardServer::Next CardServer::WaitAndServe() {
  std::array<pollfd, 3> waits{{
      {signals_.Fd(), POLLIN, 0},
      {listener_ ? listener_->Fd() : -1, POLLIN, 0},
      // Not watched at all while it has nothing to give or take: a hang-up waits for its turn.
      {HostEvents() != 0 ? host_.Get() : -1, HostEvents(), 0},
  }};
  const std::optional<timespec> wait = WaitTime(Clock::now());
  if (::ppoll(waits.data(), waits.size(), wait ? &*wait : nullptr, nullptr) < 0 && errno != EINTR) {
    log_.Line("poll failed: " + std::generic_category().message(errno));
    return Next::kFail;
  }
  const Clock::time_point now = Clock::now();
  // A signal or a new host may close the sockets the other entries speak of, so those wait for
  // the next round.
  if (waits[0].revents != 0) return OnSignals(now);
  if (waits[1].revents != 0) {
    AcceptHost(now);
    return Next::kServe;
  }
  if (waits[2].revents == 0) return Next::kServe;
  if (unsent_) {
    SendToHost(now);
  } else {
    ReadFromHost(now);
  }
  return Next::kServe;
}

// The card's clock, the report delay, the leaving after N blocks and the coming back on time.
CardServer::Next CardServer::OnTime(Clock::time_point now) {
  card_.CatchUp(now);
  if (vanishAfterBlocks_ != 0 && card_.BlocksReceived() >= vanishAfterBlocks_) {
    vanishAfterBlocks_ = 0;
    Leave(now);
  }
  if (comeBackAt_ && *comeBackAt_ <= now && !ComeBack()) return Next::kFail;
  if (host_.Valid() && !unsent_) SendToHost(now);
  return Next::kServe;
}

CardServer::Next CardServer::OnSignals(Clock::time_point now) {
  while (const int signal = signals_.Take()) {
    if (signal == SIGINT || signal == SIGTERM) return Next::kStop;
    if (signal == SIGUSR1 && listener_) Leave(now);
    if (signal == SIGUSR2 && !listener_ && !ComeBack()) return Next::kFail;
  }
  return Next::kServe;
}

// To the nanosecond: whole milliseconds would make every 1 ms report delay late by up to one more.
std::optional<timespec> CardServer::WaitTime(Clock::time_point now) const {
  std::optional<Clock::time_point> wake = Earlier(card_.NextCatchUp(), comeBackAt_);
  if (host_.Valid() && !unsent_) wake = Earlier(wake, card_.NextReport());
  if (!wake) return std::nullopt;
  const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(*wake - now, Clock::duration::zero()));
  return timespec{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
}

// A report waiting for room in the socket holds back the host's next one, so that a host that
// never reads cannot make the card queue without end.
short CardServer::HostEvents() const {
  if (!host_.Valid()) return 0;
  if (unsent_) return POLLOUT;
  return card_.HasRoomForHostReport() ? POLLIN : 0;
}

// A host that has closed is no longer there, even when the card has not read up to its end yet
// (it may hold a report back for the report delay): the next host can come in straight away.
void CardServer::AcceptHost(Clock::time_point now) {
  UniqueFd connection = listener_->Accept();
  if (!connection.Valid()) return;
  if (host_.Valid() && !HungUp(host_.Get())) {
    log_.Line("refused a second host");
    return;
  }
  if (host_.Valid()) HostLeft(now);
  host_ = std::move(connection);
  log_.Line("host connected");
}

// One datagram is one report. MSG_TRUNC tells a datagram's real length even when it is longer
// than any report, which the card then never sees.
void CardServer::ReadFromHost(Clock::time_point now) {
  std::array<std::uint8_t, kMaxReportLength + 1> datagram;
  const ssize_t got = ::recv(host_.Get(), datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_TRUNC);
  if (got < 0 && WouldBlock(errno)) return;
  // 0 is the connection's end; an empty datagram would read the same, and no host writes one.
  if (got <= 0) {
    HostLeft(now);
  } else if (static_cast<std::size_t>(got) > datagram.size()) {
    log_.Line("violation: datagram of " + std::to_string(got) + " bytes, longer than any report");
  } else {
    card_.PutHostReport(std::span(datagram).first(static_cast<std::size_t>(got)), now);
  }
}

void CardServer::SendToHost(Clock::time_point now) {
  for (;;) {
    if (!unsent_) unsent_ = card_.TakeDueReport(now);
    if (!unsent_) return;
    if (::send(host_.Get(), unsent_->data(), unsent_->size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
      if (!WouldBlock(errno)) HostLeft(now);
      return;
    }
    unsent_.reset();
  }
}

void CardServer::HostLeft(Clock::time_point now) {
  log_.Line("host left");
  host_.Reset();
  unsent_.reset();
  card_.Restart(now);
}

bool CardServer::Arrive() {
  std::string error;
  listener_ = ListeningSocket::Open(options_.socketPath, error);
  if (!listener_) {
    log_.Line(error);
    return false;
  }
  log_.Line("listening on " + options_.socketPath);
  return true;
}

// As a card pulled out: the host loses its connection and sees the socket file go. Said once
// done, so that whoever reads the line finds the socket gone.
void CardServer::Leave(Clock::time_point now) {
  host_.Reset();
  unsent_.reset();
  listener_.reset();
  card_.Restart(now);
  if (options_.away.count() > 0) comeBackAt_ = now + options_.away;
  log_.Line("leaving");
}

bool CardServer::ComeBack() {
  log_.Line("coming back");
  comeBackAt_.reset();
  return Arrive();
}

}  // namespace t6::cardsim
