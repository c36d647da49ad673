#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QString>

#include "panel/bus/card_fields.h"

namespace t6::panel::bus {

class CardBusService;

// The card's interface on the bus, as io.github.oroval_ventra.t6panel.Card1.xml beside this file
// describes it: its properties read from the card as it is now, its methods handed to the service,
// each answered later (a delayed reply).
class CardBusAdaptor final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "io.github.oroval_ventra.t6panel.Card1")
  Q_PROPERTY(bool Connected READ Connected)
  Q_PROPERTY(QString Name READ Name)
  Q_PROPERTY(QString Model READ Model)
  Q_PROPERTY(QString Manufacturer READ Manufacturer)
  Q_PROPERTY(QString Serial READ Serial)
  Q_PROPERTY(QString FirmwareVersion READ FirmwareVersion)
  Q_PROPERTY(QString HardwareVersion READ HardwareVersion)
  Q_PROPERTY(double Battery READ Battery)
  Q_PROPERTY(t6::panel::bus::FieldValues Settings READ Settings)
  Q_PROPERTY(bool Updating READ Updating)
  Q_PROPERTY(int Progress READ Progress)
  Q_PROPERTY(QString Device READ Device)

 public:
  explicit CardBusAdaptor(CardBusService& service);

  bool Connected() const;
  QString Name() const;
  QString Model() const;
  QString Manufacturer() const;
  QString Serial() const;
  QString FirmwareVersion() const;
  QString HardwareVersion() const;
  double Battery() const;
  FieldValues Settings() const;
  bool Updating() const;
  int Progress() const;
  QString Device() const;

 public Q_SLOTS:
  void Set(const QMap<QString, int>& fields, const QDBusMessage& message);
  void SetMix(bool on, const QDBusMessage& message);
  void SetCharge(bool on, const QDBusMessage& message);
  void PlayEffect(uint effect, const QDBusMessage& message);
  void Flash(const QByteArray& image, const QDBusMessage& message);

 private:
  QVariant Property(const char* name) const;

  CardBusService& service_;
};

}  // namespace t6::panel::bus
