#pragma once

#include <poll.h>

#include <optional>
#include <span>
#include <vector>

#include "sim/program/clocked_card.h"

namespace t6::cardsim {

// The descriptors a transport waits on; an entry with fd -1 is passed over by poll().
using TransportWaits = std::vector<pollfd>;

// How the card meets its hosts: a Unix socket, or a HID device that the kernel itself serves
// through /dev/uhid. The event loop owns the card, the clock and the signals; a transport only
// moves reports and tells the card when a host comes and goes.
class CardTransport {
 public:
  virtual ~CardTransport() = default;

  // Makes the card appear to hosts; false, with the reason logged, when it cannot.
  virtual bool Arrive() = 0;
  // As a card pulled out: every host loses it at once. The loop restarts the card itself.
  virtual void Leave() = 0;
  virtual bool Present() const = 0;

  // What to wait for; a host's reports are read only while the card has room for another one.
  virtual TransportWaits Waits(const ClockedCard& card) const = 0;
  // Serves what one wait found, `woken` being the entries that Waits gave, with their revents.
  virtual void Serve(std::span<const pollfd> woken, ClockedCard& card, Clock::time_point now) = 0;
  // When the card's next report is due, so the loop wakes for it then; nullopt when there is none
  // or a host has not taken the last one yet.
  virtual std::optional<Clock::time_point> NextSend(const ClockedCard& card) const = 0;
  // Hands every host each report of the card that is due, as far as the hosts take them.
  virtual void SendDue(ClockedCard& card, Clock::time_point now) = 0;
};

}  // namespace t6::cardsim
