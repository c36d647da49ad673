#pragma once

#include <poll.h>

#include <array>
#include <span>

#include "sim/program/clocked_card.h"

namespace t6::cardsim {

// At most this many descriptors of a transport are waited on at once; unused entries hold fd -1,
// which poll() passes over.
using TransportWaits = std::array<pollfd, 2>;

// How the card meets its host: a Unix socket, or a HID device that the kernel itself serves through
// /dev/uhid. The event loop owns the card, the clock and the signals; a transport only moves reports
// and tells when the host comes and goes, restarting the card when the host leaves.
class CardTransport {
 public:
  virtual ~CardTransport() = default;

  // Makes the card appear to hosts; false, with the reason logged, when it cannot.
  virtual bool Arrive() = 0;
  // As a card pulled out: a host loses it at once. The loop restarts the card itself.
  virtual void Leave() = 0;
  virtual bool Present() const = 0;

  // What to wait for; `takeHostReport` says whether the card has room for another host report.
  virtual TransportWaits Waits(bool takeHostReport) const = 0;
  // Serves what one wait found, `woken` being the entries that Waits gave, with their revents.
  virtual void Serve(std::span<const pollfd> woken, ClockedCard& card, Clock::time_point now) = 0;
  // Whether the card's next report can go out as soon as it is due, so the loop wakes for it then.
  virtual bool ReadyForCardReport() const = 0;
  // Hands the host every report of the card that is due, as far as the host takes them.
  virtual void SendDue(ClockedCard& card, Clock::time_point now) = 0;
};

}  // namespace t6::cardsim
