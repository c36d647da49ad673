#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "core/hid/unique_fd.h"
#include "sim/virtual_card.h"

namespace t6::test {

// The virtual card on its own thread, served at a Unix socket as the panel meets a virtual card:
// one datagram per report, the card's clock on the real one. Unplugging drops the host and takes
// the socket away; plugging in makes it anew with the card restarted, keeping its settings.
class SocketCard {
 public:
  SocketCard(std::string path, sim::CardConfig config = {});
  ~SocketCard();
  SocketCard(const SocketCard&) = delete;
  SocketCard& operator=(const SocketCard&) = delete;

  std::string Address() const { return "unix:" + path_; }
  void Unplug();
  void Plug();

  // Runs `look` on the card while it stands still.
  template <typename Look>
  auto With(Look look) {
    std::lock_guard lock(mutex_);
    return look(card_);
  }

 private:
  enum class Request { kNone, kUnplug, kPlug, kStop };

  void Run();
  void Listen();
  void Serve(int fd);
  void SendReports();
  void Carry(Request request);
  void Wake();

  std::string path_;
  std::mutex mutex_;
  std::condition_variable done_;
  sim::VirtualCard card_;
  Request request_ = Request::kNone;
  UniqueFd wake_;
  UniqueFd listener_;
  UniqueFd host_;
  std::chrono::steady_clock::time_point clock_;
  std::thread thread_;
};

}  // namespace t6::test
