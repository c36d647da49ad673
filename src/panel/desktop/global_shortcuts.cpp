/*
 * Drives the GlobalShortcuts portal as a chain of asynchronous steps: Start reads the interface
 * version, CreateSession asks for a session, OnSessionResponse subscribes to Activated and calls
 * Bind, and OnBindResponse marks the shortcuts bound. Each portal call is answered twice: by a
 * method reply naming a request object (Ask, Follow), then by that object's Response signal
 * (AwaitResponse, StopAwaiting). request_ holds the single path being awaited, so only one request
 * is followed at a time. Every failure ends in GiveUp, after which no further step is taken.
 */
#include "panel/desktop/global_shortcuts.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QRandomGenerator>

#include "panel/desktop/portal_types.h"
#include "panel/desktop/shortcut_list.h"

namespace t6::panel {

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
// The same slot strings are passed both to connect and to disconnect, so that each disconnect
// matches the connection it undoes.
const char* const kSessionResponse = SLOT(OnSessionResponse(uint,QVariantMap));
const char* const kBindResponse = SLOT(OnBindResponse(uint,QVariantMap));

const QString kElsewhere =
    QStringLiteral("; the desktop's own shortcut settings can run t6ctl for the quick actions instead");

// A token the portal puts at the end of an object path: letters, digits and '_' only.
QString NewToken() { return QStringLiteral("t6panel_%1").arg(QRandomGenerator::global()->generate()); }

QDBusMessage PortalCall(const QString& method) {
  return QDBusMessage::createMethodCall(kPortal, kPortalPath, kShortcuts, method);
}

// An error that means the portal, or its shortcuts, are not there, rather than that they failed.
QString Missing(const QDBusError& error) {
  // Absence is told apart from failure: a missing owner or unknown service means no portal; an
  // unknown interface, member, object or bad arguments mean no shortcuts interface; anything else
  // is reported with its name and message.
  if (error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
    return QStringLiteral("no desktop portal (%1) on the session bus").arg(kPortal);
  }
  switch (error.type()) {
    case QDBusError::ServiceUnknown:
      return QStringLiteral("no desktop portal (%1) on the session bus").arg(kPortal);
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownProperty:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownObject:
    case QDBusError::InvalidArgs:
      return QStringLiteral("the desktop portal has no %1").arg(kShortcuts);
    default:
      return QStringLiteral("the desktop portal failed: %1: %2").arg(error.name(), error.message());
  }
}

// A session handle as portals send it: a string by the interface's word, an object path by some.
QString SessionHandle(const QVariantMap& results) {
  const QVariant handle = results.value(QStringLiteral("session_handle"));
  // An object-path variant is unwrapped to its path; any other type goes through toString.
  if (handle.metaType() == QMetaType::fromType<QDBusObjectPath>()) return handle.value<QDBusObjectPath>().path();
  return handle.toString();
}

QString ResponseText(uint response) {
  // Response 1 is a cancellation by the user; any other nonzero value, such as 2, is shown as its
  // number.
  return response == 1 ? QStringLiteral("the user cancelled") : QStringLiteral("response %1").arg(response);
}

}  // namespace

GlobalShortcuts::GlobalShortcuts(QDBusConnection bus, PanelCard& card, TraceSink& trace, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), trace_(trace), actions_(card.Get(), trace) {
  RegisterPortalTypes();
}

// The Close call is sent without waiting for a reply, and only when a session handle was received.
GlobalShortcuts::~GlobalShortcuts() {
  if (session_.isEmpty() || !bus_.isConnected()) return;
  bus_.send(QDBusMessage::createMethodCall(kPortal, session_, kSession, QStringLiteral("Close")));
}

// The version comes first: a portal without the interface, or one that says it has none, is
// told apart from one whose session failed.
void GlobalShortcuts::Start() {
  // GiveUp returns void, so "return GiveUp(...)" traces the reason and ends the step.
  if (!bus_.isConnected()) return GiveUp(QStringLiteral("no session bus"));
  QDBusMessage ask = QDBusMessage::createMethodCall(kPortal, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  ask << kShortcuts << QStringLiteral("version");
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *call;
    if (reply.isError()) return GiveUp(Missing(reply.error()));
    // A version of 0, or one that does not convert to a number, is taken to mean the interface is
    // absent.
    if (reply.value().variant().toUInt() == 0) return GiveUp(QStringLiteral("the desktop portal has no %1").arg(kShortcuts));
    CreateSession();
  });
}

void GlobalShortcuts::CreateSession() {
  const QString token = NewToken();
  // The Response subscription is made before the call is sent, so an early Response is not missed.
  AwaitResponse(token, kSessionResponse);
  QDBusMessage create = PortalCall(QStringLiteral("CreateSession"));
  // handle_token names the request object; session_handle_token names the session to be created.
  create << QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("session_handle_token"), NewToken()}};
  Ask(create, kSessionResponse);
}

void GlobalShortcuts::OnSessionResponse(uint response, const QVariantMap& results) {
  StopAwaiting(kSessionResponse);
  if (response != 0) return GiveUp(QStringLiteral("no session: ") + ResponseText(response));
  session_ = SessionHandle(results);
  if (session_.isEmpty()) return GiveUp(QStringLiteral("the desktop portal gave no session handle"));
  // Activated is subscribed to before binding; OnActivated ignores anything until bound_ is set.
  bus_.connect(kPortal, kPortalPath, kShortcuts, QStringLiteral("Activated"), this,
               SLOT(OnActivated(QDBusObjectPath,QString,qulonglong,QVariantMap)));
  Bind();
}

void GlobalShortcuts::Bind() {
  PortalShortcuts shortcuts;
  // Each entry offers its id with a description and a preferred trigger as the portal's option
  // map.
  for (const ShortcutEntry& entry : QuickShortcuts()) {
    shortcuts.push_back({entry.id,
                         {{QStringLiteral("description"), entry.description},
                          {QStringLiteral("preferred_trigger"), entry.preferredTrigger}}});
  }
  const QString token = NewToken();
  AwaitResponse(token, kBindResponse);
  QDBusMessage bind = PortalCall(QStringLiteral("BindShortcuts"));
  // The empty string is the parent window identifier.
  bind << QVariant::fromValue(QDBusObjectPath(session_)) << QVariant::fromValue(shortcuts) << QString()
       << QVariantMap{{QStringLiteral("handle_token"), token}};
  Ask(bind, kBindResponse);
}

void GlobalShortcuts::OnBindResponse(uint response, const QVariantMap& results) {
  StopAwaiting(kBindResponse);
  if (response != 0) return GiveUp(QStringLiteral("the shortcuts were not bound: ") + ResponseText(response));
  bound_ = true;
  // Counts the shortcuts the portal reports back, which may differ from those offered.
  const auto given = qdbus_cast<PortalShortcuts>(results.value(QStringLiteral("shortcuts")));
  trace_.WriteLine(QStringLiteral("global shortcuts: %1 bound through the desktop portal").arg(given.size()).toStdString());
}

void GlobalShortcuts::OnActivated(const QDBusObjectPath& session, const QString& id, qulonglong, const QVariantMap&) {
  // Activations before binding, from another session, or with an unknown id are ignored.
  if (!bound_ || session.path() != session_) return;
  const std::optional<QuickAction> action = ShortcutAction(id);
  if (!action) return;
  actions_.Carry(*action);
}

// The reply names the request object whose Response answers the call.
void GlobalShortcuts::Ask(const QDBusMessage& call, const char* slot) {
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, slot](QDBusPendingCallWatcher* pending) {
    pending->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *pending;
    if (reply.isError()) return GiveUp(Missing(reply.error()));
    Follow(reply.value(), slot);
  });
}

// The portal answers at /org/freedesktop/portal/desktop/request/SENDER/TOKEN, SENDER being the
// caller's unique name without its ':' and with '_' for each '.'. The signal is awaited before
// the call goes, so that no answer can come before anyone listens.
void GlobalShortcuts::AwaitResponse(const QString& token, const char* slot) {
  // A unique name such as ":1.42" becomes "1_42", giving .../request/1_42/t6panel_123.
  QString sender = bus_.baseService().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  request_ = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
  bus_.connect(kPortal, request_, kRequest, QStringLiteral("Response"), this, slot);
}

void GlobalShortcuts::StopAwaiting(const char* slot) {
  bus_.disconnect(kPortal, request_, kRequest, QStringLiteral("Response"), this, slot);
  // An empty request_ means nothing is awaited, which Follow checks.
  request_.clear();
}

void GlobalShortcuts::Follow(const QDBusObjectPath& answered, const char* slot) {
  // Nothing to do when the Response has already been handled or the portal answered at the
  // foreseen path; otherwise the subscription moves to the path the portal named.
  if (request_.isEmpty() || answered.path() == request_) return;
  StopAwaiting(slot);
  request_ = answered.path();
  bus_.connect(kPortal, request_, kRequest, QStringLiteral("Response"), this, slot);
}

void GlobalShortcuts::GiveUp(const QString& why) {
  // Only the first reason is traced.
  if (gaveUp_) return;
  gaveUp_ = true;
  trace_.WriteLine(("global shortcuts: " + why + kElsewhere).toStdString());
}

}  // namespace t6::panel
