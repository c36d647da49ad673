/*
 * Picks the device watcher by the same address kinds OpenCardAt uses. Both hidraw forms get the
 * udev watcher, and unix: gets a socket watcher on the parsed path; the in and out lengths play no
 * part here. Any other address gives null with the error text filled in.
 */
#include "core/hid/device_watcher.h"

#include "core/hid/device_address.h"
#include "core/hid/socket_watcher.h"
#include "core/hid/udev_watcher.h"

namespace t6 {

std::unique_ptr<DeviceWatcher> WatchDevices(const std::string& address, std::string& error) {
  switch (KindOf(address)) {
    case AddressKind::kHidrawSearch:
    case AddressKind::kHidrawNode: return UdevWatcher::Create(error);
    case AddressKind::kUnix: {
      const UnixAddressParse parse = ParseUnixAddress(address);
      if (parse.ok) return SocketWatcher::Create(parse.address.path, error);
      error = parse.error;
      return nullptr;
    }
    case AddressKind::kBad: break;
  }
  error = BadAddressMessage(address);
  return nullptr;
}

}  // namespace t6
