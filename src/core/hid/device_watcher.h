#pragma once

#include <memory>
#include <string>
#include <vector>

namespace t6 {

enum class DeviceChange { kArrival, kRemoval };

// Tells of devices coming and going: for hidraw, every hidraw node added or removed (the host
// then searches again, as any HID device may be the card); for "unix:PATH", the socket appearing
// or going. Its descriptor is for the host's event loop; nothing here blocks.
class DeviceWatcher {
 public:
  virtual ~DeviceWatcher() = default;
  virtual int Fd() const = 0;
  // The changes seen since the last call; call it when Fd() is readable.
  virtual std::vector<DeviceChange> TakeChanges() = 0;
};

// A watcher for the same kind of address as HidDevice::FindAndOpen takes; null with `error`
// filled when it cannot be set up.
std::unique_ptr<DeviceWatcher> WatchDevices(const std::string& address, std::string& error);

}  // namespace t6
