#include "panel/bus/card_bus_object.h"

#include <malloc.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QFile>
#include <QTimer>

#include "panel/bus/card_bus_names.h"
#include "panel/bus/card_bus_service.h"

// The interface's description is built into the panel from the file beside this one; the
// resource lives in a static library, so it is brought in by name.
static void InitBusResources() { Q_INIT_RESOURCE(card_bus); }

namespace t6::panel::bus {

namespace {

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kIntrospectable = QStringLiteral("org.freedesktop.DBus.Introspectable");
// A caller seldom asks more than a handful of names; a bus that churns names does not grow this.
constexpr std::size_t kCallersKept = 256;
// Past this a call's bytes are handed back to the system at once instead of staying in the heap.
constexpr qsizetype kLargeCall = 1 << 20;

// Every interface the file describes, as the node's introspection lists them.
QString InterfaceElement(const QString& xml) {
  const qsizetype start = xml.indexOf(QLatin1String("<interface"));
  const QString end = QStringLiteral("</interface>");
  const qsizetype stop = xml.lastIndexOf(end);
  return start < 0 || stop < 0 ? QString() : xml.mid(start, stop + end.size() - start);
}

void SendError(const QDBusConnection& connection, const QDBusMessage& message, const QString& name, const QString& text) {
  QDBusConnection(connection).send(message.createErrorReply(name, text));
}

}  // namespace

CardBusObject::CardBusObject(CardBusService& service, QObject* parent) : QDBusVirtualObject(parent), service_(service) {
  InitBusResources();
  QFile xml(QStringLiteral(":/t6panel/bus/Card1.xml"));
  if (xml.open(QIODevice::ReadOnly)) interfaceXml_ = InterfaceElement(QString::fromUtf8(xml.readAll()));
}

QString CardBusObject::introspect(const QString&) const { return interfaceXml_; }

bool CardBusObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  if (!CallerIsOwner(message, connection)) {
    SendError(connection, message, QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
              QStringLiteral("the panel serves the user it runs as (uid %1) only").arg(::getuid()));
    return true;
  }
  if (message.interface() == kIntrospectable) return false;  // Qt answers from introspect()
  if (message.interface() == kProperties) {
    OnProperties(message, connection);
    return true;
  }
  if (message.interface() == kApplicationInterfaceName) {
    OnApplication(message, connection);
    return true;
  }
  OnMethod(message, connection);
  return true;
}

// The bus daemon vouches for the uid behind a unique name; one it cannot name is nobody's.
bool CardBusObject::CallerIsOwner(const QDBusMessage& message, const QDBusConnection& connection) {
  const QString sender = message.service();
  auto known = callers_.find(sender);
  if (known == callers_.end()) {
    const QDBusReply<uint> uid = connection.interface()->serviceUid(sender);
    if (!uid.isValid()) return false;
    if (callers_.size() >= kCallersKept) callers_.clear();
    known = callers_.emplace(sender, uid.value()).first;
  }
  return known->second == ::getuid();
}

void CardBusObject::OnProperties(const QDBusMessage& message, const QDBusConnection& connection) const {
  const QList<QVariant> arguments = message.arguments();
  const QString member = message.member();
  const bool ours = arguments.value(0).toString() == kInterfaceName;
  if (member == QLatin1String("GetAll") && message.signature() == QLatin1String("s")) {
    QDBusConnection(connection).send(message.createReply(ours ? service_.Properties() : QVariantMap()));
    return;
  }
  if (member == QLatin1String("Get") && message.signature() == QLatin1String("ss")) {
    const std::optional<QVariant> property = ours ? service_.Property(arguments.value(1).toString()) : std::nullopt;
    if (!property) {
      SendError(connection, message, QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                QStringLiteral("no property %1 in %2").arg(arguments.value(1).toString(), arguments.value(0).toString()));
      return;
    }
    QDBusConnection(connection).send(message.createReply(QVariant::fromValue(QDBusVariant(*property))));
    return;
  }
  if (member == QLatin1String("Set")) {
    SendError(connection, message, QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
              QStringLiteral("the card's properties are read only: use its methods"));
    return;
  }
  SendError(connection, message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
            QStringLiteral("no method %1 in %2").arg(member, kProperties));
}

// Activate asks nothing of the card: it is answered at once.
void CardBusObject::OnApplication(const QDBusMessage& message, const QDBusConnection& connection) {
  if (message.member() != QLatin1String("Activate") || message.signature() != QLatin1String("a{sv}")) {
    SendError(connection, message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
              QStringLiteral("no method %1(%2) in %3").arg(message.member(), message.signature(), kApplicationInterfaceName));
    return;
  }
  service_.Activate(qdbus_cast<QVariantMap>(message.arguments().value(0)));
  QDBusConnection(connection).send(message.createReply());
}

// Each method with the one signature the interface gives it; the reply is sent by the service.
void CardBusObject::OnMethod(const QDBusMessage& message, const QDBusConnection& connection) {
  const QString member = message.member();
  const QString signature = message.signature();
  const QVariant first = message.arguments().value(0);
  const bool ours = message.interface().isEmpty() || message.interface() == kInterfaceName;
  const auto is = [&](const char* name, const char* types) {
    return ours && member == QLatin1String(name) && signature == QLatin1String(types);
  };
  message.setDelayedReply(true);
  if (is("Set", "a{si}")) {
    service_.Set(qdbus_cast<FieldValues>(first), SetScope::kNamedRecords, message);
  } else if (is("SetChanged", "a{si}")) {
    service_.Set(qdbus_cast<FieldValues>(first), SetScope::kChangedRecords, message);
  } else if (is("SetMix", "b")) {
    service_.SetMix(first.toBool(), message);
  } else if (is("SetCharge", "b")) {
    service_.SetCharge(first.toBool(), message);
  } else if (is("PlayEffect", "u")) {
    service_.PlayEffect(first.toUInt(), message);
  } else if (is("QuickAction", "s")) {
    service_.QuickAction(first.toString(), message);
  } else if (is("Flash", "ay")) {
    const QByteArray image = first.toByteArray();
    service_.Flash(image, message);
    // The call's bytes go once Qt drops the message; then the heap gives them back to the system.
    if (image.size() > kLargeCall) QTimer::singleShot(0, [] { ::malloc_trim(0); });
  } else {
    SendError(connection, message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
              QStringLiteral("no method %1(%2) in %3").arg(member, signature, message.interface()));
  }
}

}  // namespace t6::panel::bus
