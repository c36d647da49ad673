/*
 * Exposes the card service on D-Bus through a Qt adaptor. Each property getter looks its name up
 * in the service's current property map. Each method marks its call for a delayed reply and hands
 * it to the service, which sends the answer later.
 */
#include "panel/bus/card_bus_adaptor.h"

#include "panel/bus/card_bus_service.h"

namespace t6::panel::bus {

// The service becomes the adaptor's QObject parent, so the adaptor is deleted along with it.
CardBusAdaptor::CardBusAdaptor(CardBusService& service) : QDBusAbstractAdaptor(&service), service_(service) {}

// The whole map is fetched on every read. A name missing from it gives an invalid QVariant, so the
// getter then returns false, an empty string, 0 or an empty FieldValues.
QVariant CardBusAdaptor::Property(const char* name) const { return service_.Properties().value(QLatin1String(name)); }

bool CardBusAdaptor::Connected() const { return Property("Connected").toBool(); }
QString CardBusAdaptor::Name() const { return Property("Name").toString(); }
QString CardBusAdaptor::Model() const { return Property("Model").toString(); }
QString CardBusAdaptor::Manufacturer() const { return Property("Manufacturer").toString(); }
QString CardBusAdaptor::Serial() const { return Property("Serial").toString(); }
QString CardBusAdaptor::FirmwareVersion() const { return Property("FirmwareVersion").toString(); }
QString CardBusAdaptor::HardwareVersion() const { return Property("HardwareVersion").toString(); }
double CardBusAdaptor::Battery() const { return Property("Battery").toDouble(); }
FieldValues CardBusAdaptor::Settings() const { return Property("Settings").value<FieldValues>(); }
bool CardBusAdaptor::Updating() const { return Property("Updating").toBool(); }
int CardBusAdaptor::Progress() const { return Property("Progress").toInt(); }
QString CardBusAdaptor::Device() const { return Property("Device").toString(); }

// Marking the reply as delayed stops Qt from answering when the slot returns. The service must
// then send the reply or the error for this message itself.
void CardBusAdaptor::Set(const QMap<QString, int>& fields, const QDBusMessage& message) {
  message.setDelayedReply(true);
  service_.Set(fields, message);
}

void CardBusAdaptor::SetMix(bool on, const QDBusMessage& message) {
  message.setDelayedReply(true);
  service_.SetMix(on, message);
}

void CardBusAdaptor::SetCharge(bool on, const QDBusMessage& message) {
  message.setDelayedReply(true);
  service_.SetCharge(on, message);
}

void CardBusAdaptor::PlayEffect(uint effect, const QDBusMessage& message) {
  message.setDelayedReply(true);
  service_.PlayEffect(effect, message);
}

void CardBusAdaptor::Flash(const QByteArray& image, const QDBusMessage& message) {
  message.setDelayedReply(true);
  service_.Flash(image, message);
}

}  // namespace t6::panel::bus
