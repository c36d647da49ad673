/*
 * Take asks logind on the system bus for a blocking sleep-and-shutdown inhibitor and keeps the
 * file descriptor it answers with. The lock lasts while lock_ holds that descriptor, and Release
 * drops it. A failure is only traced, and the caller goes on without the lock.
 */
#include "panel/card/sleep_lock.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include "panel/card/system_bus.h"

namespace t6::panel {

namespace {

constexpr int kLogindAnswerMs = 2000;
const QString kConnectionName = QStringLiteral("t6panel-sleep-lock");

}  // namespace

// A connection of its own for the one call, closed at once: the lock lives in the descriptor.
void SleepLock::Take(TraceSink& trace) {
  // Any lock already held is dropped first, so a second Take replaces the lock rather than keeping
  // two.
  Release();
  QDBusConnection bus = QDBusConnection::connectToBus(SystemBusAddress(), kConnectionName);
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                     QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("Inhibit"));
  call << QStringLiteral("sleep:shutdown") << QStringLiteral("t6panel")
       << QStringLiteral("writing firmware to the Oroval Ventra t6") << QStringLiteral("block");
  // A bus that did not connect is not called. The empty reply is then not a ReplyMessage, and the
  // trace falls back to the connection's last error. The call waits at most kLogindAnswerMs, two
  // seconds.
  const QDBusMessage reply = bus.isConnected() ? bus.call(call, QDBus::Block, kLogindAnswerMs) : QDBusMessage();
  // The connection is closed by its name even when it never connected, so the next Take opens a
  // fresh one under the same name.
  QDBusConnection::disconnectFromBus(kConnectionName);
  if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
    lock_ = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
  }
  // With the lock held, there is nothing to trace.
  if (Held()) return;
  const QString why = reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() + QStringLiteral(": ") + reply.errorMessage()
                                                                 : bus.lastError().message();
  trace.WriteLine("no sleep inhibitor, logind refused or is not there: " + why.toStdString());
}

}  // namespace t6::panel
