/*
 * Writes and reads a PortalShortcut as a D-Bus structure, id then properties, and registers the
 * shortcut and its list with QtDBus so calls can carry them.
 */
#include "panel/desktop/portal_types.h"

#include <QDBusMetaType>

namespace t6::panel {

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
  argument.beginStructure();
  argument << shortcut.id << shortcut.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
  argument.beginStructure();
  // Fields must be read in the order the writer puts them.
  argument >> shortcut.id >> shortcut.properties;
  argument.endStructure();
  return argument;
}

void RegisterPortalTypes() {
  qDBusRegisterMetaType<PortalShortcut>();
  qDBusRegisterMetaType<PortalShortcuts>();
}

}  // namespace t6::panel
