#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLocalServer;

namespace t6::panel {

// A file of the panel's in the user's runtime folder, named after the program and the user;
// without XDG_RUNTIME_DIR, in a folder private to the user (~/.cache/t6panel, made 0700); empty
// when there is no such folder.
QString InstanceFilePath(const QString& applicationName, const QString& suffix);

// One panel per user and program name: the panel (the holder of the instance lock) listens on a
// socket in the user's runtime folder, where a later start that cannot reach it on the session bus
// asks it to show its window, and ends.
class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(const QString& applicationName, QObject* parent = nullptr);

  // What the running panel answered; nullopt when it could not be reached. One that is still
  // starting may not listen yet: it is asked again for a few seconds, each time by `askFirst`
  // (which reaches it another way, nullopt when it cannot) before the socket.
  struct Answer {
    std::optional<QString> deviceAddress;  // as it was started (empty: none); nullopt: not told
  };
  std::optional<Answer> AskRunningInstance(const std::function<std::optional<Answer>()>& askFirst);
  // From now on, a later start runs `onRequest` on this thread and is told `deviceAddress`.
  // False when nothing could listen.
  bool Listen(const QString& deviceAddress, std::function<void()> onRequest);

 private:
  QString socketPath_;
  QLocalServer* server_ = nullptr;
};

}  // namespace t6::panel
