/*
 * Asks a panel already running on the session bus to show its window, then asks which device it
 * was started with. The Activate call passes platform data holding the activation token, and a
 * Properties.Get call reads "Device"; both calls block. No bus or no answer to Activate gives
 * nullopt; an answered Activate always yields an Answer.
 */
#include "panel/app/bus_activation.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

#include "panel/bus/card_bus_names.h"

namespace t6::panel {

namespace {

// Each of the two blocking calls waits at most this long, so a later start waits about two seconds
// at worst.
constexpr int kAnswerWaitMs = 1000;

QDBusMessage PanelCall(const QString& interface, const QString& member) {
  return QDBusMessage::createMethodCall(bus::kServiceName, bus::kObjectPath, interface, member);
}

}  // namespace

std::optional<SingleInstance::Answer> ActivateOverBus(const QString& activationToken) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  QVariantMap platformData;
  // With no token the map stays empty and is still sent as Activate's only argument.
  if (!activationToken.isEmpty()) platformData.insert(QStringLiteral("activation-token"), activationToken);
  QDBusMessage activate = PanelCall(bus::kApplicationInterfaceName, QStringLiteral("Activate"));
  activate << platformData;
  if (bus.call(activate, QDBus::Block, kAnswerWaitMs).type() != QDBusMessage::ReplyMessage) return std::nullopt;
  QDBusMessage get = PanelCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << bus::kInterfaceName << QStringLiteral("Device");
  const QDBusMessage device = bus.call(get, QDBus::Block, kAnswerWaitMs);
  // The panel did take the activation, so an answer without a device is given rather than nullopt.
  if (device.type() != QDBusMessage::ReplyMessage) return SingleInstance::Answer{};
  // Get replies with a variant wrapped in the first argument; it is unwrapped and read as text,
  // and a value that is not text yields an empty string.
  return SingleInstance::Answer{qdbus_cast<QDBusVariant>(device.arguments().value(0)).variant().toString()};
}

}  // namespace t6::panel
