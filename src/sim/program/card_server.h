#pragma once

#include <ctime>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/hid/unique_fd.h"
#include "sim/program/clocked_card.h"
#include "sim/program/diagnostics.h"
#include "sim/program/listening_socket.h"
#include "sim/program/program_options.h"
#include "sim/program/signal_events.h"

namespace t6::cardsim {

// The card at its socket: one host connection at a time (a second one is closed at once), a
// fresh card whenever the host leaves, and the card's own leaving and coming back. Everything
// waits in one poll() for a datagram, a signal or the card's next due time.
class CardServer {
 public:
  CardServer(const ProgramOptions& options, SignalEvents& signals, const Diagnostics& log);

  // Serves until SIGINT or SIGTERM and returns 0 then; 1 when the socket cannot be made.
  int Run();

 private:
  enum class Next { kServe, kStop, kFail };

  Next OnTime(Clock::time_point now);
  Next WaitAndServe();
  Next OnSignals(Clock::time_point now);
  std::optional<timespec> WaitTime(Clock::time_point now) const;
  short HostEvents() const;

  void AcceptHost(Clock::time_point now);
  void ReadFromHost(Clock::time_point now);
  void SendToHost(Clock::time_point now);
  void HostLeft(Clock::time_point now);

  bool Arrive();
  void Leave(Clock::time_point now);
  bool ComeBack();

  const ProgramOptions& options_;
  SignalEvents& signals_;
  const Diagnostics& log_;
  ClockedCard card_;
  std::unique_ptr<ListeningSocket> listener_;  // null while the card is away
  UniqueFd host_;
  std::optional<std::vector<std::uint8_t>> unsent_;  // taken from the card, waiting for room in the socket
  std::size_t vanishAfterBlocks_;                     // 0 once it has struck
  std::optional<Clock::time_point> comeBackAt_;
};

}  // namespace t6::cardsim
