#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace t6::panel {

// One shortcut as the GlobalShortcuts portal takes and lists it: (sa{sv}), its id and its
// properties (description, preferred_trigger; trigger_description in a listing).
struct PortalShortcut {
  QString id;
  QVariantMap properties;
};
using PortalShortcuts = QList<PortalShortcut>;

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);

// Makes the types known to QtDBus; once is enough, more is harmless.
void RegisterPortalTypes();

}  // namespace t6::panel

Q_DECLARE_METATYPE(t6::panel::PortalShortcut)
Q_DECLARE_METATYPE(t6::panel::PortalShortcuts)
