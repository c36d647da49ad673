#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>

#include <map>

namespace t6::panel::bus {

class CardBusService;

// The card's object on the bus, as io.github.oroval_ventra.t6panel.Card1.xml beside this file
// describes it. Every message to it passes one gate first: a caller that is not the user the panel
// runs as is refused whatever it asks (a session bus may admit other users), property reads
// included, which is why the object takes its messages whole rather than through an adaptor.
// Properties are read from the card as it is now; methods go to the service, answered later.
class CardBusObject final : public QDBusVirtualObject {
 public:
  CardBusObject(CardBusService& service, QObject* parent);

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  bool CallerIsOwner(const QDBusMessage& message, const QDBusConnection& connection);
  void OnProperties(const QDBusMessage& message, const QDBusConnection& connection) const;
  void OnMethod(const QDBusMessage& message, const QDBusConnection& connection);
  void OnApplication(const QDBusMessage& message, const QDBusConnection& connection);

  CardBusService& service_;
  QString interfaceXml_;
  // Unique names are never given twice on one bus, so a caller's uid, once asked, stays true.
  std::map<QString, uint> callers_;
};

}  // namespace t6::panel::bus
