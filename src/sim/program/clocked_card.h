#pragma once

#include <chrono>
#include <cstddef>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "sim/program/diagnostics.h"
#include "sim/program/card_link.h"
#include "sim/virtual_card.h"

namespace t6::cardsim {

// Names one host of the card for as long as it is connected; the transport chooses it.
using HostId = std::uint64_t;

// The virtual card on the real clock, with every host it has at the moment. As the hardware, it
// has one link whatever the number of hosts: one sequence and acknowledgement count, one EA
// session. Every host's report feeds that link, and every report it sends is for every host, so
// hosts that drive it side by side break each other's session; the card's lock is what keeps
// programs from doing that. The link starts with the first host and is forgotten when the last
// one leaves; the settings, the firmware and the faults are the card's.
class ClockedCard {
 public:
  ClockedCard(sim::CardConfig config, sim::CardFaults faults, std::chrono::milliseconds reportDelay,
              const Diagnostics& log);

  // One more host; the first one finds the link at the card's first sequence number, the others
  // join it as it is.
  void Connect(HostId host, Clock::time_point now);
  // When the last host leaves, the card restarts as nobody holds it.
  void Disconnect(HostId host);
  // A card plugged in again: the link, the hosts, waiting reports and any firmware write are
  // gone; the settings it keeps and the faults that have not struck yet stay.
  void Restart();
  // A card that restarts into firmware it has just written, which reports `firmwareVersion`.
  void RestartWithFirmware(std::string firmwareVersion);

  // Brings the link's clock to `now`, and hands it the host report it holds once that is due.
  void CatchUp(Clock::time_point now);
  // The link holds one host report at a time, whichever host sent it; the next ones wait in their
  // sockets. Without hosts there is room, so that the transport reads on and finds ends.
  bool HasRoomForHostReport() const;
  // A report while the card has no host is dropped.
  void PutHostReport(std::span<const std::uint8_t> report, Clock::time_point now);
  // The card's next report, for every host, once it is due to go out.
  std::optional<std::vector<std::uint8_t>> TakeDueReport(Clock::time_point now);
  // Whether every answer and report of the card has been handed out; true without a link.
  bool AllSent() const { return !link_ || link_->AllSent(); }

  // When CatchUp next has something to do.
  std::optional<Clock::time_point> NextCatchUp() const;
  // When TakeDueReport will give the card's next report; nullopt until it has seen it.
  std::optional<Clock::time_point> NextReport() const;

  std::size_t BlocksReceived() const { return store_->Firmware().BlocksReceived(); }
  // The image the card holds, once after each firmware write it has confirmed; nullopt otherwise.
  std::optional<std::vector<std::uint8_t>> TakeCompletedImage();
  // A line for each record whose bytes changed since the last call: "the NAME record now holds HEX".
  std::vector<std::string> TakeRecordChanges();

 private:
  void RestartAs(sim::CardConfig config);

  std::shared_ptr<sim::CardStore> store_;
  sim::CardFaults faults_;
  std::chrono::milliseconds reportDelay_;
  const Diagnostics& log_;
  std::set<HostId> hosts_;
  std::optional<CardLink> link_;  // while the card has a host
  bool completedSeen_ = false;  // whether TakeCompletedImage has handed out the confirmed image
  std::array<std::vector<std::uint8_t>, 3> recordsSeen_;  // by RecordKind, as TakeRecordChanges last saw them
};

}  // namespace t6::cardsim
