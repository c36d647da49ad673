#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/base/trace_sink.h"
#include "core/card/quick_actions.h"
#include "panel/bus/card_fields.h"
#include "panel/bus/card_properties.h"
#include "panel/bus/card_refusals.h"
#include "panel/card/panel_card.h"

namespace t6::panel::bus {

// The panel's card served on a bus, a view of the card beside the window: the object and its
// interface registered, the well-known name taken, each change told with PropertiesChanged
// carrying what it moved, and each method handed to the card and answered once the card finished
// it (a delayed reply; the loop never waits). Lives on the card's thread, shorter than the card.
class CardBusService final : public QObject {
  Q_OBJECT

 public:
  // Null, with `error` saying why, when the bus does not answer or the name has an owner already;
  // the panel then runs without the service. `device` is the card's address as the panel was
  // given it.
  static std::unique_ptr<CardBusService> Start(QDBusConnection connection, PanelCard& card, std::string device,
                                               TraceSink& trace, QString& error);
  // Answers what is still waiting: the panel is ending.
  ~CardBusService() override;

  QVariantMap Properties() const;
  // One property by name; none for a name the interface does not have.
  std::optional<QVariant> Property(const QString& name) const;

  // `message` is the call, its reply delayed.
  void Set(const FieldValues& fields, SetScope scope, const QDBusMessage& message);
  void SetMix(bool on, const QDBusMessage& message);
  void SetCharge(bool on, const QDBusMessage& message);
  void PlayEffect(uint effect, const QDBusMessage& message);
  void Flash(const QByteArray& image, const QDBusMessage& message);
  // `id` as the desktop's shortcuts name the action ("scene-2", "mute", …).
  void QuickAction(const QString& id, const QDBusMessage& message);
  // A later start of the program asked for the window, with the platform data a launcher gave it.
  void Activate(const QVariantMap& platformData);

 signals:
  // `activationToken`: what lets the window come to the front on the desktop (empty: none given).
  void activated(const QString& activationToken);

 private:
  CardBusService(QDBusConnection connection, PanelCard& card, std::string device, TraceSink& trace);
  CardDone Answer(const QDBusMessage& message);
  void Reply(const QDBusMessage& message, const std::optional<Refusal>& refusal);
  void OnCardChanged(const CardState& state, const CardChanges& changes);
  CardAddresses Addresses() const { return {device_, card_.Address()}; }

  QDBusConnection connection_;
  PanelCard& card_;
  TraceSink& trace_;
  std::string device_;
  QuickActions quickActions_;
  QVariantMap published_;
  std::map<quint64, QDBusMessage> waiting_;  // calls the card has not finished, by number
  quint64 calls_ = 0;
  bool registered_ = false;
};

}  // namespace t6::panel::bus
