/*
 * Starts a dbus-daemon on a socket in a temporary folder of its own, points the chosen address
 * variable at it, and waits until a probe connection succeeds. Connect records each named
 * connection. The destructor drops those connections before stopping the daemon, then restores the
 * variable's earlier value or unsets it.
 */
#include "panel/support/session_bus.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/bus_config.h"

namespace t6::test {

namespace {

// One process-wide counter keeps every connection name distinct, since Qt hands back an existing
// connection when a name is reused.
int connectionCount = 0;

}  // namespace

PrivateSessionBus::PrivateSessionBus(const char* addressVariable, bool otherUsers) : addressVariable_(addressVariable) {
  const std::string socket = folder_.Path() + "/bus";
  const std::string configPath = folder_.Path() + "/bus.conf";
  std::ofstream(configPath) << PrivateBusConfig(socket, otherUsers);
  if (otherUsers) ::chmod(folder_.Path().c_str(), 0755);
  address_ = "unix:path=" + socket;
  daemon_ = std::make_unique<ChildProcess>(DBUS_DAEMON_PATH, std::vector<std::string>{"--config-file=" + configPath, "--nofork", "--nopidfile"});
  if (const char* old = ::getenv(addressVariable_)) savedAddress_ = old;
  ::setenv(addressVariable_, address_.c_str(), 1);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangLimitMs);
  // Retries every 10 ms up to the hang limit; running_ stays false if the daemon never answers.
  while (!running_ && std::chrono::steady_clock::now() < end) {
    const QString probe = QStringLiteral("t6-bus-probe-%1").arg(++connectionCount);
    running_ = QDBusConnection::connectToBus(QString::fromStdString(address_), probe).isConnected();
    // The probe connection is dropped at once and not kept open.
    QDBusConnection::disconnectFromBus(probe);
    if (!running_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

PrivateSessionBus::~PrivateSessionBus() {
  // Connections are dropped before the daemon is killed.
  for (const QString& name : connections_) QDBusConnection::disconnectFromBus(name);
  daemon_.reset();
  if (savedAddress_) {
    ::setenv(addressVariable_, savedAddress_->c_str(), 1);
  } else {
    ::unsetenv(addressVariable_);
  }
}

QDBusConnection PrivateSessionBus::Connect(const QString& role) {
  const QString name = QStringLiteral("t6-%1-%2").arg(role).arg(++connectionCount);
  connections_.push_back(name);
  return QDBusConnection::connectToBus(QString::fromStdString(address_), name);
}

}  // namespace t6::test
