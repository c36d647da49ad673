#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "panel/desktop/portal_types.h"

namespace t6::test {

// The desktop portal's GlobalShortcuts as xdg-desktop-portal serves it, on its own connection to
// the test's bus: a session per CreateSession and the shortcuts of each BindShortcuts kept, each
// answered as the Request object's Response signal after the call's reply, and Activated sent
// when the test presses a key.
class PortalStandIn final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
  Q_PROPERTY(uint version READ Version)

 public:
  // `version` 0 says the interface is there in name only; `bindAnswer` is the Response of a bind
  // (0 bound, 1 the user cancelled, 2 ended otherwise).
  PortalStandIn(QDBusConnection bus, uint version = 2, uint bindAnswer = 0);
  // Owns the portal's name and serves the object; false when either failed.
  bool Serve();

  uint Version() const { return version_; }
  const QString& Session() const { return session_; }
  const panel::PortalShortcuts& Bound() const { return bound_; }
  // How many Response signals went out.
  int Responses() const { return responses_; }
  // A key the user assigned to `id` is pressed; nothing without a session.
  void Press(const QString& id);

 public Q_SLOTS:
  QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& call);
  QDBusObjectPath BindShortcuts(const QDBusObjectPath& session, const t6::panel::PortalShortcuts& shortcuts,
                                const QString& parentWindow, const QVariantMap& options, const QDBusMessage& call);

 private:
  QString RequestPath(const QDBusMessage& call, const QVariantMap& options) const;
  void Respond(const QString& request, uint response, const QVariantMap& results);

  QDBusConnection bus_;
  uint version_;
  uint bindAnswer_;
  QString session_;
  panel::PortalShortcuts bound_;
  int responses_ = 0;
};

}  // namespace t6::test
