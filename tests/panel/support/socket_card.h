#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/base/unique_fd.h"
#include "sim/virtual_card.h"

namespace t6::test {

// The virtual card on its own thread, served at a Unix socket as the panel meets a virtual card:
// one datagram per report, the card's clock on the real one. Unplugging drops the host and takes
// the socket away; plugging in makes it anew. It serves one host at a time, and as the card forgets
// its link when its last host leaves, each host after the first meets the card restarted, keeping
// its settings. The restart waits for that next host, so that a test can still look at what the
// last one left on the card.
class SocketCard {
 public:
  SocketCard(std::string path, sim::CardConfig config = {});
  ~SocketCard();
  SocketCard(const SocketCard&) = delete;
  SocketCard& operator=(const SocketCard&) = delete;

  std::string Address() const { return "unix:" + path_; }
  void Unplug();
  void Plug();
  // Ends the host's connection; the socket stays and takes the next one.
  void DropHost();
  // The card starts again on its own while the host's connection stays, as a card that lost its
  // power while the computer slept: its link is forgotten, its settings kept as `change` leaves
  // them (as its own buttons would change them).
  void Restart(const std::function<void(sim::CardConfig&)>& change);
  // An empty datagram to the host, which carries no report.
  void SendEmpty();
  // From now on the card reads nothing of the host and sends what `next` makes of it, one report
  // after another as fast as the host's socket takes them, until Calm.
  void Flood(std::function<std::vector<std::uint8_t>(sim::VirtualCard&)> next);
  void Calm();
  // How many reports the flood has sent so far.
  std::size_t Flooded();

  // Runs `look` on the card while it stands still.
  template <typename Look>
  auto With(Look look) {
    std::lock_guard lock(mutex_);
    return look(card_);
  }

 private:
  enum class Request { kNone, kUnplug, kPlug, kDropHost, kSendEmpty, kStop };

  void Run();
  void Listen();
  void Serve(int fd);
  void SendReports();
  void Carry(Request request);
  void Take(Request request);
  void Accept();
  void Wake();
  void SendFlood();
  sim::CardConfig KeptConfig() const;

  std::string path_;
  std::mutex mutex_;
  std::condition_variable done_;
  sim::VirtualCard card_;
  Request request_ = Request::kNone;
  std::function<std::vector<std::uint8_t>(sim::VirtualCard&)> flood_;
  std::size_t flooded_ = 0;
  UniqueFd wake_;
  UniqueFd listener_;
  UniqueFd host_;
  bool hadHost_ = false;
  std::chrono::steady_clock::time_point clock_;
  std::thread thread_;
};

}  // namespace t6::test
