#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/base/unique_fd.h"
#include "ctl/panel/panel_bus.h"
#include "ctl/panel/panel_state.h"

namespace t6::remote {

// The panel's state as the page is told it, numbered: each change the panel announces makes a
// higher number.
struct Snapshot {
  std::uint64_t number = 0;
  bool panelThere = true;  // false once the panel left the bus, or the link stopped
  ctl::PanelState state;
};

// The running panel over the session bus, held by one thread of its own (an sd-bus connection is
// one thread's): the server's threads wait for changes and hand it calls, which it makes one at a
// time, in the order they came.
class PanelLink {
 public:
  // Null, with `error`, when there is no session bus or no panel on it.
  static std::unique_ptr<PanelLink> Start(std::string& error);
  ~PanelLink();
  PanelLink(const PanelLink&) = delete;
  PanelLink& operator=(const PanelLink&) = delete;

  // The state now, once its number is past `seen` or `timeout` passed (then as it is).
  Snapshot WaitPast(std::uint64_t seen, std::chrono::milliseconds timeout);
  // Makes the call on the link's thread and waits for its answer, at most `timeout`.
  ctl::BusReply Call(const ctl::panel_bus::Member& method, ctl::BusArguments arguments,
                     std::chrono::milliseconds timeout);
  // Ends the waits and the calls still queued; the panel's state is told as gone.
  void Stop();
  // Readable once the panel left the bus or the link stopped, for a poll beside other waits.
  int GoneFd() const { return gone_.Get(); }

 private:
  struct Pending {
    const ctl::panel_bus::Member* method;
    ctl::BusArguments arguments;
    std::promise<ctl::BusReply> reply;
  };

  PanelLink(std::unique_ptr<ctl::PanelBus> bus, UniqueFd wake, UniqueFd gone);
  void Run();
  bool TakeCall(std::shared_ptr<Pending>& call);
  void Publish();
  void DrainWakes();

  std::unique_ptr<ctl::PanelBus> bus_;
  UniqueFd wake_;  // written when a call is queued or the link stops
  UniqueFd gone_;  // written when the link stops
  std::mutex mutex_;
  std::condition_variable changed_;
  Snapshot snapshot_;
  std::deque<std::shared_ptr<Pending>> calls_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace t6::remote
