#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/hid/unique_fd.h"
#include "sim/program/card_transport.h"
#include "sim/program/diagnostics.h"
#include "sim/program/listening_socket.h"

namespace t6::cardsim {

// The card at its Unix SOCK_SEQPACKET socket, one report per datagram: one host connection at a
// time (a second one is closed at once), and the socket file gone while the card is away.
class SocketTransport final : public CardTransport {
 public:
  SocketTransport(std::string path, const Diagnostics& log);

  bool Arrive() override;
  void Leave() override;
  bool Present() const override { return listener_ != nullptr; }
  TransportWaits Waits(bool takeHostReport) const override;
  void Serve(std::span<const pollfd> woken, ClockedCard& card, Clock::time_point now) override;
  bool ReadyForCardReport() const override { return host_.Valid() && !unsent_; }
  void SendDue(ClockedCard& card, Clock::time_point now) override;

 private:
  void AcceptHost(ClockedCard& card, Clock::time_point now);
  void ReadFromHost(ClockedCard& card, Clock::time_point now);
  void HostLeft(ClockedCard& card, Clock::time_point now);

  std::string path_;
  const Diagnostics& log_;
  std::unique_ptr<ListeningSocket> listener_;  // null while the card is away
  UniqueFd host_;
  std::optional<std::vector<std::uint8_t>> unsent_;  // taken from the card, waiting for room in the socket
};

}  // namespace t6::cardsim
