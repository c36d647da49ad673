#pragma once

#include <chrono>
#include <cstddef>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/program/diagnostics.h"
#include "sim/program/host_link.h"
#include "sim/virtual_card.h"

namespace t6::cardsim {

// Names one host of the card for as long as it is connected; the transport chooses it.
using HostId = std::uint64_t;

// The virtual card on the real clock, with every host it has at the moment. Each host has its own
// link, with its own sequence numbers, sessions and report delay; the settings, the firmware and
// the faults are the card's and shared by all of them.
class ClockedCard {
 public:
  ClockedCard(sim::CardConfig config, sim::CardFaults faults, std::chrono::milliseconds reportDelay,
              const Diagnostics& log);

  // A new host, with a link of its own that starts from the card's first sequence number.
  void Connect(HostId host, Clock::time_point now);
  // The host's link is gone; when it was the last host, the card restarts as nobody holds it.
  void Disconnect(HostId host);
  // A card plugged in again: every link, waiting reports and any firmware write are gone; the
  // settings it keeps and the faults that have not struck yet stay.
  void Restart();

  // Brings every link's clock to `now`, and hands each its host's report once that is due.
  void CatchUp(Clock::time_point now);
  // The card holds one report of each host at a time; the next one waits in the socket. A host
  // the card does not know has room, so that the transport reads on and finds its end.
  bool HasRoomForHostReport(HostId host) const;
  // A report of a host the card does not know is dropped.
  void PutHostReport(HostId host, std::span<const std::uint8_t> report, Clock::time_point now);
  // The card's next report to `host` once it is due to go out.
  std::optional<std::vector<std::uint8_t>> TakeDueReport(HostId host, Clock::time_point now);

  // When CatchUp next has something to do.
  std::optional<Clock::time_point> NextCatchUp() const;
  // When TakeDueReport will give the card's next report to `host`; nullopt until it has seen it.
  std::optional<Clock::time_point> NextReport(HostId host) const;

  std::size_t BlocksReceived() const { return store_->Firmware().BlocksReceived(); }
  // The image the card holds, once after each firmware write it has confirmed; nullopt otherwise.
  std::optional<std::vector<std::uint8_t>> TakeCompletedImage();
  // A line for each record whose bytes changed since the last call: "the NAME record now holds HEX".
  std::vector<std::string> TakeRecordChanges();

 private:
  std::shared_ptr<sim::CardStore> store_;
  sim::CardFaults faults_;
  std::chrono::milliseconds reportDelay_;
  const Diagnostics& log_;
  std::map<HostId, HostLink> links_;
  bool completedSeen_ = false;  // whether TakeCompletedImage has handed out the confirmed image
  std::array<std::vector<std::uint8_t>, 3> recordsSeen_;  // by RecordKind, as TakeRecordChanges last saw them
};

}  // namespace t6::cardsim
