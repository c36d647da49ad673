#pragma once

#include <QObject>
#include <QString>

#include <string>

#include "core/base/trace_sink.h"

namespace t6::panel {

class RemoteProcess;

struct RemoteSettings {
  std::string settingsPath;  // the panel's settings file, which keeps the choice
  TraceSink* trace = &StandardOutputTrace();
};

// The phone remote, on or off as the user chose, across starts of the panel: while on, one run of
// the remote's program listens with a token of its own; off, nothing listens. Each turn on is a
// new run and so a new token. A run still going ends with the switch, before it is gone: its page
// would answer for a card nobody serves.
class RemoteSwitch final : public QObject {
  Q_OBJECT

 public:
  enum class Phase { kOff, kStarting, kListening, kFailed };

  explicit RemoteSwitch(RemoteSettings settings, QObject* parent = nullptr);

  // At the panel's start: on again when the user left it on.
  void Restore();
  // The user's choice, remembered for the next start.
  void Turn(bool on);

  bool On() const { return on_; }
  Phase State() const { return phase_; }
  // While listening: the page's address, token and all.
  const QString& Page() const { return page_; }
  // When failed: why nothing listens, as the user is told.
  const QString& Problem() const { return problem_; }

 signals:
  void changed();

 private:
  void Run();
  void Stop();
  void Show(Phase phase, const QString& page = {}, const QString& problem = {});
  void Remember(bool on);

  RemoteSettings settings_;
  RemoteProcess* run_ = nullptr;
  bool on_ = false;
  Phase phase_ = Phase::kOff;
  QString page_;
  QString problem_;
};

}  // namespace t6::panel
