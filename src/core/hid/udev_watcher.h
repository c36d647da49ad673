#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/hid/device_watcher.h"
#include "core/hid/udev_handles.h"

namespace t6 {

// udevd's control socket: it exists exactly while the daemon runs.
inline constexpr const char* kUdevControlPath = "/run/udev/control";

// Every hidraw node added or removed. Told by udevd once its rules have run, so that the node has
// been given to the logged-in user by the time the host opens it; where no udevd runs (a
// container, a small VM) nobody else would tell, so the kernel's own uevents are taken instead.
class UdevWatcher final : public DeviceWatcher {
 public:
  // `udevControl` is the socket whose presence says that udevd runs.
  static std::unique_ptr<UdevWatcher> Create(std::string& error, const std::string& udevControl = kUdevControlPath);
  int Fd() const override;
  std::vector<DeviceChange> TakeChanges() override;
  // "udev" or "kernel": whose events are watched.
  const std::string& Source() const { return source_; }

 private:
  UdevWatcher(UdevPtr context, UdevMonitorPtr monitor, std::string source);

  UdevPtr context_;
  UdevMonitorPtr monitor_;
  std::string source_;
};

}  // namespace t6
