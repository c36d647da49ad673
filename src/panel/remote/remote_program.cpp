/*
 * Chooses the remote program's path and its listening address. Each comes from an environment
 * variable when that is set and non-empty, otherwise from the file system or from the network
 * interfaces.
 */
#include "panel/remote/remote_program.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <string>

#include "core/net/local_address.h"

namespace t6::panel {

QString RemoteProgramPath() {
  const QString given = qEnvironmentVariable("T6PANEL_REMOTE");
  if (!given.isEmpty()) return given;
  const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/t6remote");
  // A file beside the panel that is not executable falls through to the installed path. That path
  // is returned unchecked; if it fails, RemoteProcess reports it when starting.
  if (QFileInfo(beside).isExecutable()) return beside;
  return QStringLiteral("/usr/libexec/t6panel/t6remote");
}

std::optional<QString> RemoteListenAddress() {
  const QString given = qEnvironmentVariable("T6PANEL_REMOTE_ADDRESS");
  if (!given.isEmpty()) return given;
  const std::optional<std::string> chosen = ChooseLocalAddress(ReadInterfaceAddresses());
  // No usable interface gives no address, and the switch then fails without starting anything.
  if (!chosen) return std::nullopt;
  return QString::fromStdString(*chosen);
}

}  // namespace t6::panel
