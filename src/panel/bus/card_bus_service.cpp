#include "panel/bus/card_bus_service.h"

#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QPointer>
#include <QStringList>

#include "panel/bus/card_bus_object.h"
#include "panel/bus/card_bus_names.h"
#include "panel/desktop/shortcut_list.h"

namespace t6::panel::bus {

std::unique_ptr<CardBusService> CardBusService::Start(QDBusConnection connection, PanelCard& card, std::string device,
                                                      TraceSink& trace, QString& error) {
  if (!connection.isConnected()) {
    error = QStringLiteral("no session bus (%1)").arg(connection.lastError().message());
    return nullptr;
  }
  qDBusRegisterMetaType<FieldValues>();
  std::unique_ptr<CardBusService> service(new CardBusService(connection, card, std::move(device), trace));
  auto* object = new CardBusObject(*service, service.get());
  // The object is there before the name: whoever sees the name finds the card behind it.
  if (!connection.registerVirtualObject(kObjectPath, object, QDBusConnection::SingleNode)) {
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

CardBusService::CardBusService(QDBusConnection connection, PanelCard& card, std::string device, TraceSink& trace)
    : connection_(std::move(connection)),
      card_(card),
      trace_(trace),
      device_(std::move(device)),
      quickActions_(card.Get(), trace) {
  published_ = Properties();
  connect(&card_, &PanelCard::changed, this, &CardBusService::OnCardChanged);
}

CardBusService::~CardBusService() {
  const Refusal ending{kErrorNoCard, QStringLiteral("the panel is ending")};
  for (const auto& [number, message] : waiting_) Reply(message, ending);
  if (!registered_) return;
  connection_.unregisterObject(kObjectPath);
  connection_.unregisterService(kServiceName);
}

QVariantMap CardBusService::Properties() const { return CardProperties(card_.State(), Addresses()); }

std::optional<QVariant> CardBusService::Property(const QString& name) const {
  const CardProperty* property = FindCardProperty(name);
  if (property == nullptr) return std::nullopt;
  return property->read(card_.State(), Addresses());
}

// Set writes each record the fields touch; SetChanged only those whose values change, so that a
// call whose every value the card holds already writes nothing and is no bus Set in the trace.
void CardBusService::Set(const FieldValues& fields, SetScope scope, const QDBusMessage& message) {
  std::vector<FieldSetting> settings;
  if (auto refusal = ToSettings(card_.Get().Table(), fields, settings)) {
    Reply(message, refusal);
    return;
  }
  CardDone answer = Answer(message);
  card_.Get().Set(std::move(settings), scope, [this, answer](const CardOutcome& outcome) {
    const bool reached = outcome.Ok() ? outcome.record.has_value()
                                      : outcome.refusal == CardRefusal::kTimedOut || outcome.refusal == CardRefusal::kCardGone;
    if (reached) trace_.WriteLine("bus Set");
    answer(outcome);
  });
}

void CardBusService::SetMix(bool on, const QDBusMessage& message) { card_.Get().SetMix(on, Answer(message)); }

void CardBusService::SetCharge(bool on, const QDBusMessage& message) { card_.Get().SetCharge(on, Answer(message)); }

void CardBusService::PlayEffect(uint effect, const QDBusMessage& message) { card_.Get().PlayEffect(effect, Answer(message)); }

// An image past the bound is refused before a copy of it is made: the call may carry megabytes.
void CardBusService::Flash(const QByteArray& image, const QDBusMessage& message) {
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(image.constData()), static_cast<std::size_t>(image.size()));
  if (CardOutcome sized = Card::CheckImageSize(bytes.size()); !sized.Ok()) {
    Reply(message, BusRefusal(sized, card_.State()));
    return;
  }
  card_.Flash(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), FlashOptions{}, Answer(message));
}

// The same actions, by the same ids, as the desktop's shortcuts: a program that drives the card from
// elsewhere gets what the user's keys get, the mute's remembered level included.
void CardBusService::QuickAction(const QString& id, const QDBusMessage& message) {
  const std::optional<t6::QuickAction> action = ShortcutAction(id);
  if (!action) {
    Reply(message, Refusal{kErrorInvalidValue, QStringLiteral("no quick action %1").arg(id)});
    return;
  }
  quickActions_.Carry(*action, Answer(message));
}

// The answer is sent from the loop, after the card told its views what the command changed: a
// listener hears of a change before the call that made it is answered. A service gone by then
// has answered the call already.
CardDone CardBusService::Answer(const QDBusMessage& message) {
  const quint64 number = ++calls_;
  waiting_.emplace(number, message);
  return [self = QPointer<CardBusService>(this), number](const CardOutcome& outcome) {
    if (!self) return;
    const std::optional<Refusal> refusal = BusRefusal(outcome, self->card_.State());
    QMetaObject::invokeMethod(
        self.data(),
        [self, number, refusal] {
          const auto waiting = self->waiting_.find(number);
          if (waiting == self->waiting_.end()) return;
          self->Reply(waiting->second, refusal);
          self->waiting_.erase(waiting);
        },
        Qt::QueuedConnection);
  };
}

void CardBusService::Reply(const QDBusMessage& message, const std::optional<Refusal>& refusal) {
  connection_.send(refusal ? message.createErrorReply(refusal->error, refusal->message) : message.createReply());
}

void CardBusService::OnCardChanged(const CardState& state, const CardChanges& changes) {
  QVariantMap moved;
  for (const auto& [name, value] : MovedProperties(changes, state, Addresses()).asKeyValueRange()) {
    if (published_.value(name) == value) continue;
    moved.insert(name, value);
    published_.insert(name, value);
  }
  if (moved.isEmpty()) return;
  QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  signal << kInterfaceName << moved << QStringList();
  connection_.send(signal);
}

void CardBusService::Activate(const QVariantMap& platformData) {
  emit activated(platformData.value(QStringLiteral("activation-token")).toString());
}

}  // namespace t6::panel::bus
