#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/hid/device_watcher.h"
#include "core/hid/udev_handles.h"

namespace t6 {

// Every hidraw node added or removed, from the kernel's own uevents rather than udev's, so that
// it works where no udev daemon runs. Right after a kernel "add" udev may not yet have given the
// logged-in user access to the node: a search then meets permission denied and is to be retried
// on the next change or tick.
class UdevWatcher final : public DeviceWatcher {
 public:
  static std::unique_ptr<DeviceWatcher> Create(std::string& error);
  int Fd() const override;
  std::vector<DeviceChange> TakeChanges() override;

 private:
  UdevWatcher(UdevPtr context, UdevMonitorPtr monitor);

  UdevPtr context_;
  UdevMonitorPtr monitor_;
};

}  // namespace t6
