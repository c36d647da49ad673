#include "panel/app/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "core/base/user_file.h"
#include "core/base/xdg_folders.h"

namespace t6::panel {

namespace {

constexpr int kAnswerWaitMs = 1000;
constexpr auto kListenPatience = std::chrono::seconds(5);
constexpr auto kAskAgainAfter = std::chrono::milliseconds(50);
const QByteArray kShowRequest = QByteArrayLiteral("show\n");
// The answer to a request: this prefix, the device address the panel was started with, a newline.
const QByteArray kDeviceAnswer = QByteArrayLiteral("device ");

// Without a runtime folder, a folder of the panel's own in the user's cache folder: a name in a
// shared folder such as /tmp could be made and held first by another user, and then no panel would
// start. Without that either, the panel runs with no lock: a panel that would not run is worse
// than two.
QString PrivateFolder() {
  const std::string cache = XdgCacheHome();
  std::string reason = "neither XDG_RUNTIME_DIR nor HOME is set";
  if (!cache.empty()) {
    ::mkdir(cache.c_str(), 0700);
    if (MakePrivateFolder(cache + "/t6panel", reason)) return QString::fromStdString(cache + "/t6panel");
    reason = cache + "/t6panel: " + reason;
  }
  std::fprintf(stderr, "t6panel: no private folder for the instance lock (%s); a second start will not find this one\n",
               reason.c_str());
  return {};
}

QString RuntimeFolder() {
  const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
  if (!folder.isEmpty()) return QString::fromLocal8Bit(folder);
  static const QString privateFolder = PrivateFolder();
  return privateFolder;
}

// The request is taken once it is written; the answer that names the device may still fail to come.
std::optional<SingleInstance::Answer> AskOnce(const QString& socketPath) {
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(kAnswerWaitMs)) return std::nullopt;
  socket.write(kShowRequest);
  if (!socket.waitForBytesWritten(kAnswerWaitMs)) return std::nullopt;
  QByteArray answer;
  while (!answer.endsWith('\n') && socket.waitForReadyRead(kAnswerWaitMs)) answer += socket.readAll();
  socket.disconnectFromServer();
  if (!answer.startsWith(kDeviceAnswer) || !answer.endsWith('\n')) return SingleInstance::Answer{};
  return SingleInstance::Answer{QString::fromUtf8(answer.mid(kDeviceAnswer.size()).chopped(1))};
}

}  // namespace

QString InstanceFilePath(const QString& applicationName, const QString& suffix) {
  const QString folder = RuntimeFolder();
  if (folder.isEmpty()) return {};
  return folder + QLatin1Char('/') + applicationName + QLatin1Char('-') + QString::number(getuid()) + suffix;
}

SingleInstance::SingleInstance(const QString& applicationName, QObject* parent)
    : QObject(parent), socketPath_(InstanceFilePath(applicationName, QStringLiteral(".instance"))) {}

std::optional<SingleInstance::Answer> SingleInstance::AskRunningInstance(
    const std::function<std::optional<Answer>()>& askFirst) {
  const auto end = std::chrono::steady_clock::now() + kListenPatience;
  for (;;) {
    if (std::optional<Answer> answer = askFirst()) return answer;
    if (std::optional<Answer> answer = AskOnce(socketPath_)) return answer;
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(kAskAgainAfter);
  }
}

bool SingleInstance::Listen(const QString& deviceAddress, std::function<void()> onRequest) {
  if (socketPath_.isEmpty()) return false;
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket left by a panel that did not end cleanly answers nobody; the holder of the instance
  // lock takes it over.
  QLocalServer::removeServer(socketPath_);
  if (!server_->listen(socketPath_)) return false;
  const QByteArray answer = kDeviceAnswer + deviceAddress.toUtf8() + '\n';
  connect(server_, &QLocalServer::newConnection, this, [this, answer, onRequest = std::move(onRequest)] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::readyRead, this, [socket, answer, onRequest] {
        if (socket->readAll().contains(kShowRequest)) {
          onRequest();
          socket->write(answer);
        }
        socket->disconnectFromServer();
      });
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
  return true;
}

}  // namespace t6::panel
