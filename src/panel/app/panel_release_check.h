#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <string>

#include "core/base/trace_sink.h"
#include "panel/card/worker_thread.h"

namespace t6::panel {

struct ReleaseCheckSettings {
  std::string serviceUrl;
  std::string settingsPath;  // VentraPanel.ini, which keeps the day of the last check
  std::string dnsOverHttpsUrl;  // the check's name lookups; empty: the system's resolver
  TraceSink* trace = &StandardOutputTrace();
};

// Once a day, asks the version service whether a newer panel is out, on a worker thread, and
// offers its download page in a box over `window`.
class PanelReleaseCheck final : public QObject {
  Q_OBJECT

 public:
  PanelReleaseCheck(ReleaseCheckSettings settings, QWidget* window);

  // Asks, unless today's check is done already.
  void Start();

 private:
  void Offer(const std::string& softwareVersion, const std::string& pageAddress);

  const ReleaseCheckSettings settings_;
  QPointer<QWidget> window_;
  WorkerThread worker_;  // last: joined before anything it uses goes
};

}  // namespace t6::panel
