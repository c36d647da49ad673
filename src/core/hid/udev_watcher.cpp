#include "core/hid/udev_watcher.h"

#include <unistd.h>

#include <string_view>

namespace t6 {

UdevWatcher::UdevWatcher(UdevPtr context, UdevMonitorPtr monitor, std::string source)
    : context_(std::move(context)), monitor_(std::move(monitor)), source_(std::move(source)) {}

std::unique_ptr<UdevWatcher> UdevWatcher::Create(std::string& error, const std::string& udevControl) {
  // libudev would accept the "udev" source without a daemon too, and then stay silent for good.
  std::string source = ::access(udevControl.c_str(), F_OK) == 0 ? "udev" : "kernel";
  UdevPtr context(udev_new());
  UdevMonitorPtr monitor(context ? udev_monitor_new_from_netlink(context.get(), source.c_str()) : nullptr);
  // libudev opens the monitor's socket non-blocking.
  if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "hidraw", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor.get()) < 0) {
    error = "Cannot watch for HID devices: the " + source + " device events cannot be received";
    return nullptr;
  }
  return std::unique_ptr<UdevWatcher>(new UdevWatcher(std::move(context), std::move(monitor), std::move(source)));
}

int UdevWatcher::Fd() const { return udev_monitor_get_fd(monitor_.get()); }

std::vector<DeviceChange> UdevWatcher::TakeChanges() {
  std::vector<DeviceChange> changes;
  // Null once nothing is waiting: libudev does not block here.
  while (const UdevDevicePtr device{udev_monitor_receive_device(monitor_.get())}) {
    const char* action = udev_device_get_action(device.get());
    const std::string_view what = action ? action : "";
    if (what == "add") changes.push_back(DeviceChange::kArrival);
    if (what == "remove") changes.push_back(DeviceChange::kRemoval);
  }
  return changes;
}

}  // namespace t6
