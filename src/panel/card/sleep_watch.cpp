/*
 * Each SleepWatch opens its own system bus connection under a name unique in the process. It
 * forwards logind's PrepareForSleep to its preparing signal, and closes that connection by name
 * when destroyed.
 */
#include "panel/card/sleep_watch.h"

#include <QDBusConnection>

#include <atomic>

#include "panel/card/system_bus.h"

namespace t6::panel {

namespace {

QString NewConnectionName() {
  // The atomic counter keeps names distinct across threads: the first watch gets suffix 0, the
  // next 1.
  static std::atomic<int> made{0};
  return QStringLiteral("t6panel-sleep-watch-%1").arg(made.fetch_add(1));
}

}  // namespace

SleepWatch::SleepWatch(QObject* parent) : QObject(parent), connectionName_(NewConnectionName()) {}

SleepWatch::~SleepWatch() {
  if (opened_) QDBusConnection::disconnectFromBus(connectionName_);
}

// logind may come to the bus later: the bus tells the connection its owner then.
void SleepWatch::Start() {
  QDBusConnection bus = QDBusConnection::connectToBus(SystemBusAddress(), connectionName_);
  // This is set before the connection is checked, so a failed attempt is also closed by name in
  // the destructor.
  opened_ = true;
  if (!bus.isConnected()) return;
  bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
              QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
              SIGNAL(preparing(bool)));
}

}  // namespace t6::panel
