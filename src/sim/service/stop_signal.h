#pragma once

#include <chrono>

#include "core/base/unique_fd.h"

namespace t6::service {

// Every wait of the server also watches one eventfd that becomes readable once and stays so:
// raising it ends all waits at once, however long they were meant to be.
class StopSignal {
 public:
  enum class Wait { kReady, kStopped, kTimedOut, kFailed };

  StopSignal();
  bool Valid() const { return fd_.Valid(); }
  void Raise() const;

  // Until `fd` is ready for `events` (ignored when `fd` is negative), the stop, or `timeoutMs`
  // has passed (-1: no limit). A stop wins over readiness.
  Wait WaitFor(int fd, short events, int timeoutMs) const;
  // false when the stop came before `time` had passed.
  bool Pause(std::chrono::milliseconds time) const;

 private:
  UniqueFd fd_;
};

}  // namespace t6::service
