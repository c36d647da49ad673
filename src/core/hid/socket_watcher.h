#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/base/unique_fd.h"
#include "core/hid/device_watcher.h"

namespace t6 {

// The virtual card's socket appearing or going, seen by inotify on its folder, which must exist.
class SocketWatcher final : public DeviceWatcher {
 public:
  static std::unique_ptr<DeviceWatcher> Create(const std::string& socketPath, std::string& error);
  int Fd() const override { return fd_.Get(); }
  std::vector<DeviceChange> TakeChanges() override;

 private:
  SocketWatcher(UniqueFd fd, std::string name);
  void TakeEvents(std::span<const char> events, std::vector<DeviceChange>& changes) const;

  UniqueFd fd_;
  std::string name_;  // the socket's name in its folder
};

}  // namespace t6
