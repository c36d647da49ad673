#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

#include <string>

#include "core/base/trace_sink.h"

class QTimer;

namespace t6::panel {

// One run of the remote's program: started bound to an address, it tells the page's address from
// the first line the program prints, or why there is none, without ever blocking the window.
// Ending it is SIGTERM and, after a bounded wait, SIGKILL; the program also gets SIGTERM when the
// panel dies, so that nothing listens for a panel that is gone.
class RemoteProcess final : public QObject {
  Q_OBJECT

 public:
  // How long the program may take to listen, and to end once asked.
  static constexpr int kListenWaitMs = 10000;
  static constexpr int kEndWaitMs = 3000;

  RemoteProcess(TraceSink& trace, QObject* parent);
  // Ends a program still running before it returns. The wait holds the thread, so a panel that
  // still serves the bus on it answers none of the program's calls meanwhile: the program ends at
  // the bound at the latest, and the panel stops serving first when it quits.
  ~RemoteProcess() override;

  // Answers once: with `listening`, or with `failed` and the program ended.
  void Start(const QString& program, const QString& address);
  // Asks the program to end and deletes this object once it has; nothing more is told.
  void End();

 signals:
  // The page's address, "http://ADDR:PORT/TOKEN/".
  void listening(const QString& page);
  // Why the program does not listen (any more); it has ended.
  void failed(const QString& reason);

 private:
  void OnOutput();
  void OnErrors();
  void OnStartError(QProcess::ProcessError error);
  void OnFinished();
  // `reason` for the user, `traced` for the trace, which never goes through the catalogue.
  void Fail(const QString& reason, const std::string& traced);
  QString LastErrorLine() const;

  TraceSink& trace_;
  QProcess* process_;
  QTimer* listenWait_;
  QString program_;
  QString address_;
  QByteArray firstLine_;
  QByteArray errors_;  // the end of what the program said on stderr
  bool listening_ = false;
  bool told_ = false;  // failed was signalled, or End called
};

}  // namespace t6::panel
