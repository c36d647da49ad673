#include "panel/app/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

#include <chrono>
#include <thread>

namespace t6::panel {

namespace {

constexpr int kAnswerWaitMs = 1000;
constexpr auto kListenPatience = std::chrono::seconds(5);
constexpr auto kAskAgainAfter = std::chrono::milliseconds(50);
const QByteArray kShowRequest = QByteArrayLiteral("show\n");

QString RuntimeFolder() {
  const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
  return folder.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(folder);
}

bool AskOnce(const QString& socketPath) {
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(kAnswerWaitMs)) return false;
  socket.write(kShowRequest);
  if (!socket.waitForBytesWritten(kAnswerWaitMs)) return false;
  socket.disconnectFromServer();
  return true;
}

}  // namespace

QString InstanceFilePath(const QString& applicationName, const QString& suffix) {
  return RuntimeFolder() + QLatin1Char('/') + applicationName + QLatin1Char('-') + QString::number(getuid()) + suffix;
}

SingleInstance::SingleInstance(const QString& applicationName, QObject* parent)
    : QObject(parent), socketPath_(InstanceFilePath(applicationName, QStringLiteral(".instance"))) {}

bool SingleInstance::AskRunningInstance() {
  const auto end = std::chrono::steady_clock::now() + kListenPatience;
  while (!AskOnce(socketPath_)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(kAskAgainAfter);
  }
  return true;
}

bool SingleInstance::Listen(std::function<void()> onRequest) {
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket left by a panel that did not end cleanly answers nobody; the holder of the instance
  // lock takes it over.
  QLocalServer::removeServer(socketPath_);
  if (!server_->listen(socketPath_)) return false;
  connect(server_, &QLocalServer::newConnection, this, [this, onRequest = std::move(onRequest)] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::readyRead, this, [socket, onRequest] {
        if (socket->readAll().contains(kShowRequest)) onRequest();
        socket->disconnectFromServer();
      });
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
  return true;
}

}  // namespace t6::panel
