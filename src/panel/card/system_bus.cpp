/*
 * Returns the environment's system bus address, or the standard socket path when that is unset or
 * empty.
 */
#include "panel/card/system_bus.h"

namespace t6::panel {

QString SystemBusAddress() {
  const QString given = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
  return given.isEmpty() ? QStringLiteral("unix:path=/run/dbus/system_bus_socket") : given;
}

}  // namespace t6::panel
