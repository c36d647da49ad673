#pragma once

#include <systemd/sd-bus.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/base/unique_fd.h"
#include "panel/support/served_bus.h"

namespace t6::test {

// logind as far as sleep locks go, on the bus at `address`: owns org.freedesktop.login1 and
// answers Manager.Inhibit with one end of a pipe, keeping the other, so that it sees when every
// copy of a lock it handed out is closed. It serves from a thread of its own, as logind answers
// whatever the caller's thread is doing.
class Login1StandIn {
 public:
  struct Inhibit {
    std::string what;
    std::string who;
    std::string why;
    std::string mode;
  };

  explicit Login1StandIn(const std::string& address);
  Login1StandIn(const Login1StandIn&) = delete;
  Login1StandIn& operator=(const Login1StandIn&) = delete;

  // True once the name is owned and calls are answered.
  bool Ready() const { return ready_; }
  std::vector<Inhibit> Calls();
  // Locks handed out of which some copy is still open.
  int Held();
  // Manager.PrepareForSleep: true as the machine is about to sleep, false once it woke.
  void PrepareForSleep(bool sleeping);

 private:
  static int OnInhibit(sd_bus_message* call, void* self, sd_bus_error* error);
  bool Open();

  std::mutex mutex_;
  std::vector<Inhibit> calls_;
  std::vector<UniqueFd> locks_;  // our ends of the pipes handed out
  ServedBus bus_;                // last: stops serving before what the calls use goes
  bool ready_ = false;
};

}  // namespace t6::test
