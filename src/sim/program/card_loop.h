#pragma once

#include <ctime>

#include <cstddef>
#include <optional>

#include "sim/program/card_transport.h"
#include "sim/program/clocked_card.h"
#include "sim/program/diagnostics.h"
#include "sim/program/program_options.h"
#include "sim/program/signal_events.h"

namespace t6::cardsim {

// The card on the real clock, met by its hosts through one transport, and its own leaving and
// coming back. Everything waits in one poll() for the transport, a signal or the card's next due
// time.
class CardLoop {
 public:
  CardLoop(const ProgramOptions& options, CardTransport& transport, SignalEvents& signals, const Diagnostics& log);

  // Serves until SIGINT or SIGTERM and returns 0 then; 1 when the card cannot appear.
  int Run();

 private:
  enum class Next { kServe, kStop, kFail };

  Next OnTime(Clock::time_point now);
  Next WaitAndServe();
  Next OnSignals(Clock::time_point now);
  std::optional<timespec> WaitTime(Clock::time_point now) const;
  bool SaveCompletedImage();

  void Leave(Clock::time_point now);
  void RestartIntoNewFirmware(Clock::time_point now);
  bool ComeBack();

  const ProgramOptions& options_;
  CardTransport& transport_;
  SignalEvents& signals_;
  const Diagnostics& log_;
  ClockedCard card_;
  std::size_t vanishAfterBlocks_;  // 0 once it has struck
  std::optional<Clock::time_point> comeBackAt_;
  bool restartOnceAnswered_ = false;  // a firmware write confirmed, the answer not out yet
  std::optional<Clock::time_point> restartAt_;
};

}  // namespace t6::cardsim
