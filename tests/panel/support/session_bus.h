#pragma once

#include <QDBusConnection>
#include <QString>

#include <memory>
#include <optional>
#include <string>

#include "support/hid_card_socket.h"
#include "support/sim_process.h"

namespace t6::test {

// A session bus of the test's own: a real dbus-daemon listening in a folder of its own, its
// address in DBUS_SESSION_BUS_ADDRESS (or, standing in for the system bus, in
// DBUS_SYSTEM_BUS_ADDRESS) for this process and the programs it starts while it runs, killed at
// the end, with the connections made to it.
class PrivateSessionBus {
 public:
  // `otherUsers`: users other than the test's may connect as well (its folder open to them).
  explicit PrivateSessionBus(const char* addressVariable = "DBUS_SESSION_BUS_ADDRESS", bool otherUsers = false);
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  // True once the daemon answers.
  bool Running() const { return running_; }
  const std::string& Address() const { return address_; }
  // A connection of its own to the bus, as another program would have: `role` names it.
  QDBusConnection Connect(const QString& role);

 private:
  const char* addressVariable_;
  TempFolder folder_;
  std::string address_;
  std::unique_ptr<ChildProcess> daemon_;
  std::optional<std::string> savedAddress_;
  QStringList connections_;
  bool running_ = false;
};

}  // namespace t6::test
