#pragma once

#include <QDBusConnection>
#include <QObject>

#include "core/base/trace_sink.h"

namespace t6::panel {

class PanelCard;

// Tells the desktop, through its notification service on `bus`, when the card's battery turns
// low: once, and again only after it was charged back up. A desktop without the service is told
// nothing; the trace says so, once.
class BatteryNotifier final : public QObject {
  Q_OBJECT

 public:
  // How long the desktop shows a notice.
  static constexpr int kShownMs = 10000;

  BatteryNotifier(PanelCard& card, QDBusConnection bus, TraceSink& trace, QObject* parent = nullptr);

 private:
  void Notify(double volts);
  void TraceNoService(const QString& why);

  QDBusConnection bus_;
  TraceSink& trace_;
  uint shownId_ = 0;  // the desktop's id of the last notice, which the next one replaces
  bool noServiceTraced_ = false;
};

}  // namespace t6::panel
