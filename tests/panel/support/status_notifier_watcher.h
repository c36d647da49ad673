#pragma once

#include <systemd/sd-bus.h>

#include <mutex>
#include <string>
#include <vector>

#include "panel/support/served_bus.h"

namespace t6::test {

// The tray host's StatusNotifierWatcher, as KDE Plasma and GNOME's AppIndicator extension run it,
// on the bus at `address`: owns org.kde.StatusNotifierWatcher, says that a host is there and
// keeps the items that register. It serves from a thread of its own, as Qt asks it while the
// window's thread waits.
class StatusNotifierWatcherStandIn {
 public:
  explicit StatusNotifierWatcherStandIn(const std::string& address);
  StatusNotifierWatcherStandIn(const StatusNotifierWatcherStandIn&) = delete;
  StatusNotifierWatcherStandIn& operator=(const StatusNotifierWatcherStandIn&) = delete;

  // True once the name is owned and calls are answered.
  bool Ready() const { return ready_; }
  // The bus names of the items registered so far.
  std::vector<std::string> Items();
  // The tray host goes away: the connection closes and the name with it.
  void Leave();

 private:
  static int OnRegisterItem(sd_bus_message* call, void* self, sd_bus_error* error);
  static int OnRegisterHost(sd_bus_message* call, void* self, sd_bus_error* error);
  static int GetHostRegistered(sd_bus* bus, const char* path, const char* interface, const char* property,
                               sd_bus_message* reply, void* self, sd_bus_error* error);
  static int GetProtocolVersion(sd_bus* bus, const char* path, const char* interface, const char* property,
                                sd_bus_message* reply, void* self, sd_bus_error* error);
  static int GetItems(sd_bus* bus, const char* path, const char* interface, const char* property,
                      sd_bus_message* reply, void* self, sd_bus_error* error);
  bool Open();

  std::mutex mutex_;
  std::vector<std::string> items_;
  ServedBus bus_;  // last: stops serving before what the calls use goes
  bool ready_ = false;
};

}  // namespace t6::test
