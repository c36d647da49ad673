#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "panel/support/served_bus.h"

namespace t6::test {

// The desktop's notification service, on the bus at `address`: owns org.freedesktop.Notifications
// and keeps every Notify call, answering each with a new id as a desktop does. It serves from a
// thread of its own, as the desktop answers whatever the caller's thread is doing.
class NotificationsStandIn {
 public:
  struct Notice {
    std::string appName;
    std::uint32_t replacesId = 0;
    std::string appIcon;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    std::int32_t expireTimeout = 0;
  };

  explicit NotificationsStandIn(const std::string& address);
  NotificationsStandIn(const NotificationsStandIn&) = delete;
  NotificationsStandIn& operator=(const NotificationsStandIn&) = delete;

  // True once the name is owned and calls are answered.
  bool Ready() const { return ready_; }
  std::vector<Notice> Notices();

 private:
  static int OnNotify(sd_bus_message* call, void* self, sd_bus_error* error);
  bool Open();

  std::mutex mutex_;
  std::vector<Notice> notices_;
  ServedBus bus_;  // last: stops serving before what the calls use goes
  bool ready_ = false;
};

}  // namespace t6::test
