#pragma once

#include <QString>

namespace t6::panel {

// The system bus's address, read anew at each call: libdbus would keep the address it saw first
// for the life of the program, whatever DBUS_SYSTEM_BUS_ADDRESS says later.
QString SystemBusAddress();

}  // namespace t6::panel
