#pragma once

#include <memory>
#include <optional>

#include "sim/program/card_transport.h"
#include "sim/program/diagnostics.h"
#include "sim/program/uhid_device.h"

namespace t6::cardsim {

// The card as a USB HID device of the kernel's own, made through /dev/uhid: hosts find it among
// the hidraw nodes by its vendor and product. The host is there from the first open of the device
// to its last close; only then does the card send, as a USB card's interrupt endpoint is polled
// only while the device is open. However many programs have the device open, the card sees one
// host, with one link. Leaving removes the device, coming back makes it anew.
class UhidTransport final : public CardTransport {
 public:
  UhidTransport(UhidIdentity identity, const Diagnostics& log);

  bool Arrive() override;
  void Leave() override;
  bool Present() const override { return device_ != nullptr; }
  TransportWaits Waits(const ClockedCard& card) const override;
  void Serve(std::span<const pollfd> woken, ClockedCard& card, Clock::time_point now) override;
  std::optional<Clock::time_point> NextSend(const ClockedCard& card) const override;
  void SendDue(ClockedCard& card, Clock::time_point now) override;

 private:
  UhidIdentity identity_;
  const Diagnostics& log_;
  std::unique_ptr<UhidDevice> device_;  // null while the card is away
  bool opened_ = false;                 // a host has the device open
};

// The identity t6card-sim gives its device: the card's ids and a descriptor of its report lengths.
UhidIdentity CardHidIdentity(std::size_t inputLength, std::size_t outputLength);

}  // namespace t6::cardsim
