/*
 * Stands in for logind's sleep locks on a private bus. The constructor claims the name and then
 * serves from the ServedBus thread. OnInhibit records each Inhibit call and replies with the write
 * end of a new pipe, keeping the read end, and Held polls the kept ends to count locks still open.
 * calls_ and locks_ are shared between the serving thread and the test's thread under mutex_.
 * PrepareForSleep posts its signal to the serving thread rather than sending it from the caller's
 * thread.
 */
#include "panel/support/login1_standin.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace t6::test {

Login1StandIn::Login1StandIn(const std::string& address) : bus_(address) {
  // Serve is called only after the vtable and the name are in place, because once it runs the
  // connection belongs to the serving thread.
  ready_ = Open();
  if (ready_) bus_.Serve();
}

bool Login1StandIn::Open() {
  static const sd_bus_vtable kManager[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Inhibit", "ssss", "h", &Login1StandIn::OnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };
  return bus_.Connected() &&
         sd_bus_add_object_vtable(bus_.Get(), nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                  kManager, this) >= 0 &&
         sd_bus_request_name(bus_.Get(), "org.freedesktop.login1", 0) >= 0;
}

int Login1StandIn::OnInhibit(sd_bus_message* call, void* self, sd_bus_error* /*error*/) {
  auto& standIn = *static_cast<Login1StandIn*>(self);
  const char* fields[4] = {};
  // The four pointers point into the message, so they are copied into strings under the lock
  // before the call returns.
  int result = sd_bus_message_read(call, "ssss", &fields[0], &fields[1], &fields[2], &fields[3]);
  if (result < 0) return result;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -errno;
  const UniqueFd handedOut(ends[1]);
  {
    std::lock_guard lock(standIn.mutex_);
    standIn.calls_.push_back({fields[0], fields[1], fields[2], fields[3]});
    standIn.locks_.emplace_back(ends[0]);
  }
  // The reply carries a copy of its own; ours closes here.
  return sd_bus_reply_method_return(call, "h", handedOut.Get());
}

std::vector<Login1StandIn::Inhibit> Login1StandIn::Calls() {
  std::lock_guard lock(mutex_);
  return calls_;
}

int Login1StandIn::Held() {
  std::lock_guard lock(mutex_);
  int held = 0;
  for (const UniqueFd& end : locks_) {
    pollfd ready{end.Get(), POLLIN, 0};
    // A read end reports POLLHUP only once every copy of the write end is closed. With two locks
    // handed out and one fully released, this yields 1.
    held += ::poll(&ready, 1, 0) == 1 && (ready.revents & POLLHUP) != 0 ? 0 : 1;
  }
  return held;
}

void Login1StandIn::PrepareForSleep(bool sleeping) {
  bus_.Post([sleeping](sd_bus* bus) {
    sd_bus_emit_signal(bus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep", "b",
                       static_cast<int>(sleeping));
  });
}

}  // namespace t6::test
