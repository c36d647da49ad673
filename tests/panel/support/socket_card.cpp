/*
 * Simulates a card behind a Unix seqpacket socket. A thread started in the constructor polls an
 * eventfd, the listener and the connected host every 20 ms. Each round it advances the virtual
 * card's clock, accepts a new host, feeds the host's datagrams to the card and sends the card's
 * input reports back. Carry hands the thread a request, wakes it and blocks until the request is
 * taken; Flood and Calm only swap the flood generator. The card, the sockets and the flood state
 * are all guarded by the one mutex.
 */
#include "panel/support/socket_card.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace t6::test {

SocketCard::SocketCard(std::string path, sim::CardConfig config)
    : path_(std::move(path)), card_(std::move(config)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  Listen();
  // The clock is set before the thread starts, so the first AdvanceTime measures from
  // construction.
  clock_ = std::chrono::steady_clock::now();
  thread_ = std::thread([this] { Run(); });
}

SocketCard::~SocketCard() {
  // kStop makes the thread return without clearing request_, and Carry's wait accepts that as
  // done, so the join that follows cannot hang on the wait.
  Carry(Request::kStop);
  thread_.join();
  ::unlink(path_.c_str());
}

void SocketCard::Unplug() { Carry(Request::kUnplug); }
void SocketCard::Plug() { Carry(Request::kPlug); }
void SocketCard::DropHost() { Carry(Request::kDropHost); }
void SocketCard::SendEmpty() { Carry(Request::kSendEmpty); }

void SocketCard::Flood(std::function<std::vector<std::uint8_t>(sim::VirtualCard&)> next) {
  std::lock_guard lock(mutex_);
  flood_ = std::move(next);
  Wake();
}

void SocketCard::Calm() {
  std::lock_guard lock(mutex_);
  flood_ = nullptr;
}

std::size_t SocketCard::Flooded() {
  std::lock_guard lock(mutex_);
  return flooded_;
}

void SocketCard::Carry(Request request) {
  std::unique_lock lock(mutex_);
  request_ = request;
  Wake();
  done_.wait(lock, [this] { return request_ == Request::kNone || request_ == Request::kStop; });
}

void SocketCard::Wake() {
  const std::uint64_t one = 1;
  // The eventfd adds up its writes, so several wakes before one read become a single wakeup.
  [[maybe_unused]] const auto written = ::write(wake_.Get(), &one, sizeof one);
}

void SocketCard::Listen() {
  listener_ = UniqueFd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
  ::unlink(path_.c_str());
  ::bind(listener_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::listen(listener_.Get(), 4);
}

void SocketCard::Run() {
  while (true) {
    const bool flooding = [this] {
      std::lock_guard lock(mutex_);
      return flood_ != nullptr;
    }();
    // A flooding card waits for room at the host instead of for the host's reports.
    const short hostEvents = flooding ? POLLOUT : POLLIN;
    std::array<pollfd, 3> fds{{{wake_.Get(), POLLIN, 0}, {listener_.Get(), POLLIN, 0}, {host_.Get(), hostEvents, 0}}};
    ::poll(fds.data(), fds.size(), 20);
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // The card is advanced by the real time elapsed, including rounds that ended on the 20 ms poll
    // timeout.
    card_.AdvanceTime(std::chrono::duration_cast<std::chrono::milliseconds>(now - clock_));
    clock_ = now;
    if (fds[0].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] const auto got = ::read(wake_.Get(), &count, sizeof count);
      if (request_ == Request::kStop) return;
      Take(request_);
      request_ = Request::kNone;
      done_.notify_all();
      // A woken round handles only the request. Socket events left unhandled are reported again by
      // the next poll.
      continue;
    }
    // A host that came in this round took the place of the one polled: what was seen was the
    // other's, which may have been its leaving.
    const int polled = host_.Get();
    if (fds[1].revents & POLLIN) Accept();
    // The poll result belongs to the previous host, so this round does nothing more with it.
    if (host_.Get() != polled) continue;
    if (flood_ && (fds[2].revents & POLLOUT)) {
      SendFlood();
      continue;
    }
    // POLLHUP is included so a host that left is read, gets a read of nothing, and is dropped.
    if (!flood_ && (fds[2].revents & (POLLIN | POLLHUP))) Serve(host_.Get());
    // Reports go out every round, not only after host input, so reports the card makes as time
    // passes are delivered too.
    SendReports();
  }
}

void SocketCard::Take(Request request) {
  switch (request) {
    case Request::kUnplug:
      host_.Reset();
      listener_.Reset();
      ::unlink(path_.c_str());
      return;
    case Request::kPlug:
      Listen();
      return;
    case Request::kDropHost:
      host_.Reset();
      return;
    case Request::kSendEmpty:
      ::send(host_.Get(), nullptr, 0, MSG_NOSIGNAL);
      return;
    case Request::kNone:
    case Request::kStop:
      return;
  }
}

// A host that comes while another one is there takes its place, the other one leaving first.
void SocketCard::Accept() {
  host_ = UniqueFd(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (!host_.Valid()) return;
  // The second and later hosts meet a new card built from KeptConfig, so anything not kept there
  // starts over.
  if (hadHost_) card_ = sim::VirtualCard(KeptConfig());
  hadHost_ = true;
}

void SocketCard::Restart(const std::function<void(sim::CardConfig&)>& change) {
  std::lock_guard lock(mutex_);
  sim::CardConfig config = KeptConfig();
  change(config);
  card_ = sim::VirtualCard(std::move(config));
}

sim::CardConfig SocketCard::KeptConfig() const {
  sim::CardConfig config = card_.Config();
  // The current reverb, advanced and texiao values are laid over the starting config, so changes
  // to them survive a restart or a new host.
  config.reverb = card_.Reverb();
  config.advanced = card_.Advanced();
  config.texiao = card_.Texiao();
  return config;
}

void SocketCard::Serve(int fd) {
  std::array<std::uint8_t, 256> datagram;
  const ssize_t got = ::recv(fd, datagram.data(), datagram.size(), MSG_DONTWAIT);
  // A read of nothing or an error drops the host.
  if (got <= 0) {
    host_.Reset();
    return;
  }
  card_.OnOutputReport(std::span(datagram).first(static_cast<std::size_t>(got)));
}

void SocketCard::SendFlood() {
  // At most 64 reports are sent per round, so the thread returns to its wake events. Sending stops
  // at the first send that would block or fails.
  for (int i = 0; i < 64 && host_.Valid(); ++i) {
    const std::vector<std::uint8_t> report = flood_(card_);
    if (::send(host_.Get(), report.data(), report.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) return;
    ++flooded_;
  }
}

void SocketCard::SendReports() {
  while (card_.HasInputReport()) {
    const std::vector<std::uint8_t> report = card_.TakeInputReport();
    // Reports are taken even with no host, so they are dropped rather than held for the next host.
    if (host_.Valid()) ::send(host_.Get(), report.data(), report.size(), MSG_NOSIGNAL);
  }
}

}  // namespace t6::test
