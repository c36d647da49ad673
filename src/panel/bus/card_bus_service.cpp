#include "panel/bus/card_bus_service.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QStringList>

#include "panel/app/ct6panel_dlg.h"
#include "panel/bus/card_bus_adaptor.h"
#include "panel/bus/card_bus_names.h"
#include "panel/bus/card_bus_requests.h"
#include "panel/bus/card_properties.h"

namespace t6::panel::bus {

std::unique_ptr<CardBusService> CardBusService::Start(QDBusConnection connection, Ct6panelDlg& dialog, QString& error) {
  if (!connection.isConnected()) {
    error = QStringLiteral("no session bus (%1)").arg(connection.lastError().message());
    return nullptr;
  }
  qDBusRegisterMetaType<FieldValues>();
  std::unique_ptr<CardBusService> service(new CardBusService(connection, dialog));
  new CardBusAdaptor(*service);
  // The object is there before the name: whoever sees the name finds the card behind it.
  if (!connection.registerObject(kObjectPath, service.get(), QDBusConnection::ExportAdaptors)) {
    error = QStringLiteral("the object %1 could not be registered on the session bus").arg(kObjectPath);
    return nullptr;
  }
  service->registered_ = true;
  if (!connection.registerService(kServiceName)) {
    error = QStringLiteral("the name %1 is taken on the session bus").arg(kServiceName);
    return nullptr;
  }
  return service;
}

CardBusService::CardBusService(QDBusConnection connection, Ct6panelDlg& dialog)
    : connection_(std::move(connection)), dialog_(dialog) {
  requests_ = new CardBusRequests(connection_, dialog_, this);
  published_ = Properties();
  connect(&dialog_, &Ct6panelDlg::cardStateChanged, this, &CardBusService::OnCardStateChanged, Qt::DirectConnection);
}

CardBusService::~CardBusService() {
  if (!registered_) return;
  connection_.unregisterObject(kObjectPath);
  connection_.unregisterService(kServiceName);
}

QVariantMap CardBusService::Properties() const { return ReadCardProperties(dialog_); }

// The window tells its changes from inside the engine's events; they are looked at once the
// engine has returned, and all that changed in between is told together.
void CardBusService::OnCardStateChanged() {
  if (tickQueued_) return;
  tickQueued_ = true;
  QMetaObject::invokeMethod(this, &CardBusService::Tick, Qt::QueuedConnection);
}

// Listeners hear of a change before the request that made it is answered.
void CardBusService::Tick() {
  tickQueued_ = false;
  PublishChanges();
  requests_->Run();
}

void CardBusService::PublishChanges() {
  const QVariantMap now = Properties();
  QVariantMap changed;
  for (auto property = now.cbegin(); property != now.cend(); ++property) {
    if (published_.value(property.key()) != property.value()) changed.insert(property.key(), property.value());
  }
  published_ = now;
  if (changed.isEmpty()) return;
  QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  signal << kInterfaceName << changed << QStringList();
  connection_.send(signal);
}

}  // namespace t6::panel::bus
