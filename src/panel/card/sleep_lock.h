#pragma once

#include <QDBusUnixFileDescriptor>

#include "core/base/trace_sink.h"

namespace t6::panel {

// logind's lock against sleep and shutdown while the firmware is written: a machine that
// suspends half-way through leaves the card without firmware. Without logind the write goes on,
// with a trace line.
class SleepLock {
 public:
  void Take(TraceSink& trace);
  void Release() { lock_ = QDBusUnixFileDescriptor(); }
  bool Held() const { return lock_.isValid(); }

 private:
  QDBusUnixFileDescriptor lock_;
};

}  // namespace t6::panel
