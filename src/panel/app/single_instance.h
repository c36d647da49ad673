#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

namespace t6::panel {

// One panel per user and program name: the first start listens on a socket in the user's
// runtime folder; a later start finds it, asks the first to show its window, and ends.
class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(const QString& applicationName, QObject* parent = nullptr);

  // True when another instance took the request; this one should then end.
  bool AskRunningInstance();
  // From now on, a later start runs `onRequest` on this thread. False when nothing could listen.
  bool Listen(std::function<void()> onRequest);
  const QString& SocketPath() const { return socketPath_; }

 private:
  QString socketPath_;
  QLocalServer* server_ = nullptr;
};

}  // namespace t6::panel
