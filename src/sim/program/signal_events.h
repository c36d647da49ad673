#pragma once

#include <optional>
#include <string>

#include "core/base/unique_fd.h"

namespace t6::cardsim {

// SIGINT, SIGTERM, SIGUSR1 and SIGUSR2, blocked and read from a signalfd, so that the event loop
// sees them beside its sockets and no work happens in a signal handler.
class SignalEvents {
 public:
  // Blocks the four signals for the whole (single-threaded) process.
  static std::optional<SignalEvents> Open(std::string& error);

  int Fd() const { return fd_.Get(); }
  // The next signal that came, 0 when none waits.
  int Take();

 private:
  explicit SignalEvents(UniqueFd fd) : fd_(std::move(fd)) {}

  UniqueFd fd_;
};

}  // namespace t6::cardsim
