#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/program/diagnostics.h"
#include "sim/virtual_card.h"

namespace t6::cardsim {

using Clock = std::chrono::steady_clock;

// The earlier of two times, either of which may be missing.
inline std::optional<Clock::time_point> Earlier(std::optional<Clock::time_point> a,
                                                std::optional<Clock::time_point> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// The virtual card on the real clock. Reports pass at most one per report delay each way, as
// over a USB interrupt endpoint polled at that interval: the host's report waits the delay before
// the card takes it, and each of the card's reports waits the delay before it goes out.
class ClockedCard {
 public:
  ClockedCard(sim::CardConfig config, sim::CardFaults faults, std::chrono::milliseconds reportDelay,
              const Diagnostics& log, Clock::time_point now);

  // A card plugged in again: link, waiting reports and any firmware write are gone; the settings
  // it keeps and the faults that have not struck yet stay.
  void Restart(Clock::time_point now);

  // Brings the card's clock to `now`, and hands it the host's report once that is due.
  void CatchUp(Clock::time_point now);
  // The card holds one report of the host at a time; the next one waits in the socket.
  bool HasRoomForHostReport() const { return !hostReport_; }
  void PutHostReport(std::span<const std::uint8_t> report, Clock::time_point now);
  // The card's next report once it is due to go out.
  std::optional<std::vector<std::uint8_t>> TakeDueReport(Clock::time_point now);

  // When CatchUp next has something to do.
  std::optional<Clock::time_point> NextCatchUp() const;
  // When TakeDueReport will give the card's next report; nullopt until TakeDueReport has seen it.
  std::optional<Clock::time_point> NextReport() const { return reportDue_; }

  std::size_t BlocksReceived() const { return card_.BlocksReceived(); }
  // The image the card holds, once after each firmware write it has confirmed; nullopt otherwise.
  std::optional<std::vector<std::uint8_t>> TakeCompletedImage();

 private:
  sim::CardConfig KeptConfig() const;
  void ReportNewViolations();

  struct HostReport {
    std::vector<std::uint8_t> bytes;
    Clock::time_point due;
  };

  sim::VirtualCard card_;
  std::chrono::milliseconds reportDelay_;
  const Diagnostics& log_;
  Clock::time_point started_;            // the card's time 0
  std::chrono::milliseconds cardTime_;   // how far the card's clock has been moved
  std::optional<HostReport> hostReport_;
  std::optional<Clock::time_point> reportDue_;
  std::size_t violationsShown_ = 0;
  bool completedSeen_ = false;  // whether TakeCompletedImage has handed out the confirmed image
};

}  // namespace t6::cardsim
