/*
 * Plays the GlobalShortcuts portal on a Qt D-Bus connection. Serve exports the slots and the
 * version property at the portal path and claims the service name. CreateSession and BindShortcuts
 * each return a request path built from the caller's unique name and its handle token. Respond
 * queues the Response signal for that path so it goes out on a later loop turn, after the reply.
 * The session path stored by CreateSession is what BindShortcuts checks against and what Press
 * sends Activated for.
 */
#include "panel/support/portal_standin.h"

#include <QTimer>

namespace t6::test {

namespace {

const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The caller's unique name as a path element: no ':', '_' for each '.'.
QString SenderElement(const QDBusMessage& call) {
  // For example, ":1.42" becomes "1_42".
  QString sender = call.service().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  return sender;
}

}  // namespace

PortalStandIn::PortalStandIn(QDBusConnection bus, uint version, uint bindAnswer)
    : bus_(std::move(bus)), version_(version), bindAnswer_(bindAnswer) {
  panel::RegisterPortalTypes();
}

bool PortalStandIn::Serve() {
  return bus_.registerObject(kPortalPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
         bus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

void PortalStandIn::Press(const QString& id) {
  // With no session there is no path to name in Activated.
  if (session_.isEmpty()) return;
  QDBusMessage activated =
      QDBusMessage::createSignal(kPortalPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Activated"));
  activated << QVariant::fromValue(QDBusObjectPath(session_)) << id << QVariant::fromValue(qulonglong{1234})
            << QVariantMap{};
  bus_.send(activated);
}

QDBusObjectPath PortalStandIn::CreateSession(const QVariantMap& options, const QDBusMessage& call) {
  const QString request = RequestPath(call, options);
  // Gives, for example, /org/freedesktop/portal/desktop/session/1_42/TOKEN. A later CreateSession
  // replaces the stored path.
  session_ = kPortalPath + QStringLiteral("/session/") + SenderElement(call) + QLatin1Char('/') +
             options.value(QStringLiteral("session_handle_token")).toString();
  Respond(request, 0, {{QStringLiteral("session_handle"), session_}});
  return QDBusObjectPath(request);
}

QDBusObjectPath PortalStandIn::BindShortcuts(const QDBusObjectPath& session, const panel::PortalShortcuts& shortcuts,
                                             const QString&, const QVariantMap& options, const QDBusMessage& call) {
  const QString request = RequestPath(call, options);
  // A bind that names any session other than the latest gets Response 2 and leaves bound_ as it
  // was.
  if (session.path() != session_) {
    Respond(request, 2, {});
    return QDBusObjectPath(request);
  }
  bound_ = shortcuts;
  Respond(request, bindAnswer_, {{QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts)}});
  return QDBusObjectPath(request);
}

QString PortalStandIn::RequestPath(const QDBusMessage& call, const QVariantMap& options) const {
  return kPortalPath + QStringLiteral("/request/") + SenderElement(call) + QLatin1Char('/') +
         options.value(QStringLiteral("handle_token")).toString();
}

// After the call's reply, as the portal answers once the user has chosen.
void PortalStandIn::Respond(const QString& request, uint response, const QVariantMap& results) {
  // A zero-delay single shot on this object runs only after the current slot has returned, so the
  // caller gets the request path before the signal for it. responses_ is counted only when the
  // signal is sent.
  QTimer::singleShot(0, this, [this, request, response, results] {
    QDBusMessage answer = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    answer << response << results;
    bus_.send(answer);
    ++responses_;
  });
}

}  // namespace t6::test
