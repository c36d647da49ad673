#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/unique_fd.h"
#include "sim/program/card_transport.h"
#include "sim/program/diagnostics.h"
#include "sim/program/listening_socket.h"

namespace t6::cardsim {

// The card at its Unix SOCK_SEQPACKET socket, one report per datagram: up to `maxHosts` host
// connections at once (one more is closed at once), all on the card's one link: every host's
// reports feed it and every report of the card goes to every host. The socket file is gone while
// the card is away; its lock file, PATH.lock, stays.
class SocketTransport final : public CardTransport {
 public:
  SocketTransport(std::string path, std::size_t maxHosts, const Diagnostics& log);

  bool Arrive() override;
  void Leave() override;
  bool Present() const override { return listener_ != nullptr; }
  TransportWaits Waits(const ClockedCard& card) const override;
  void Serve(std::span<const pollfd> woken, ClockedCard& card, Clock::time_point now) override;
  std::optional<Clock::time_point> NextSend(const ClockedCard& card) const override;
  void SendDue(ClockedCard& card, Clock::time_point now) override;

 private:
  struct Host {
    HostId id;
    UniqueFd connection;
    std::optional<std::vector<std::uint8_t>> unsent;  // the card's report, waiting for room in the socket
  };

  void AcceptHost(ClockedCard& card, Clock::time_point now);
  void DropHungUpHosts(ClockedCard& card);
  void ServeHost(HostId id, ClockedCard& card, Clock::time_point now);
  void ReadFromHost(Host& host, ClockedCard& card, Clock::time_point now);
  void ToTheBack(HostId id);
  void SendUnsent(Host& host, ClockedCard& card);
  bool AnyUnsent() const;
  // Ends `host`; a Host& to it is gone afterwards.
  void HostLeft(HostId id, ClockedCard& card);
  std::vector<Host>::iterator Position(HostId id);
  Host* Find(HostId id);

  std::string path_;
  std::size_t maxHosts_;
  const Diagnostics& log_;
  std::unique_ptr<ListeningSocket> listener_;  // null while the card is away
  std::vector<Host> hosts_;                    // in the order of their wait entries and their turns
  HostId nextHost_ = 1;
};

}  // namespace t6::cardsim
