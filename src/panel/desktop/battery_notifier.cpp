/*
 * Sends the desktop notification service an asynchronous Notify call each time the card emits
 * batteryTurnedLow. The id from a successful reply is kept so that the next notice replaces the
 * last one. A missing bus or an error reply is written to the trace only the first time.
 */
#include "panel/desktop/battery_notifier.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <utility>

#include "core/desktop/autostart_entry.h"
#include "panel/desktop/tray_battery.h"
#include "panel/card/panel_card.h"

namespace t6::panel {

namespace {

// The byte value the notification standard gives normal urgency.
constexpr uchar kNormalUrgency = 1;

}  // namespace

BatteryNotifier::BatteryNotifier(PanelCard& card, QDBusConnection bus, TraceSink& trace, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), trace_(trace) {
  connect(&card, &PanelCard::batteryTurnedLow, this, &BatteryNotifier::Notify);
}

// Not waited for: a notification service that is slow to answer must not stop the window.
void BatteryNotifier::Notify(double volts) {
  if (!bus_.isConnected()) {
    TraceNoService(QStringLiteral("no session bus"));
    return;
  }
  // Built from the view's data and explicit size, so no terminating zero is needed.
  const QString appId = QString::fromUtf8(kPanelAppId.data(), static_cast<qsizetype>(kPanelAppId.size()));
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  const QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(kNormalUrgency)},
                          {QStringLiteral("desktop-entry"), appId}};
  // The arguments follow Notify's order: application name, id to replace (0 at first, meaning a
  // new notice), icon (the app id), summary, body, actions, hints, timeout in milliseconds.
  call << QCoreApplication::applicationName() << shownId_ << appId << tr("声卡电量低")
       << tr("声卡电池电压为 %1，请尽快充电。").arg(VoltsText(volts)) << QStringList() << hints << kShownMs;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  // The watcher is parented to this and deleted once finished; the window never blocks on the
  // reply.
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
    finished->deleteLater();
    const QDBusPendingReply<uint> reply = *finished;
    if (reply.isError()) {
      TraceNoService(reply.error().name() + QStringLiteral(": ") + reply.error().message());
      return;
    }
    // The returned id is kept so the next notice replaces this one rather than stacking.
    shownId_ = reply.value();
  });
}

void BatteryNotifier::TraceNoService(const QString& why) {
  // The flag is never cleared, so only the first failure is traced.
  if (noServiceTraced_) return;
  noServiceTraced_ = true;
  trace_.WriteLine("no desktop notification service, the low battery is not told: " + why.toStdString());
}

}  // namespace t6::panel
