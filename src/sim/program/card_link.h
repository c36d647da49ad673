#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// The card's one link on the real clock, over the card's store. Reports pass at most one per
// report delay each way, as over a USB interrupt endpoint polled at that interval: a host's report
// waits the delay before the card takes it, and each of the card's reports waits the delay before
// it goes out. Whichever host a report comes from, it is the same link's.
class CardLink {
 public:
  CardLink(std::shared_ptr<sim::CardStore> store, std::chrono::milliseconds reportDelay, const Diagnostics& log,
           Clock::time_point now);

  // Brings the link's clock to `now`, and hands it the host report it holds once that is due; the
  // card's `faults` strike on the first command that meets them.
  void CatchUp(Clock::time_point now, sim::CardFaults& faults);
  // The link holds one host report at a time, whichever host sent it; the next ones wait.
  bool HasRoomForHostReport() const { return !hostReport_; }
  void PutHostReport(std::span<const std::uint8_t> report, Clock::time_point now);
  // Whether the card has answered all it was asked and handed out every report.
  bool AllSent() const { return !card_.HasInputReport() && !card_.HoldsAnswers(); }
  // The card's next report once it is due to go out.
  std::optional<std::vector<std::uint8_t>> TakeDueReport(Clock::time_point now);

  // When CatchUp next has something to do.
  std::optional<Clock::time_point> NextCatchUp() const;
  // When TakeDueReport will give the card's next report; nullopt until TakeDueReport has seen it.
  std::optional<Clock::time_point> NextReport() const { return reportDue_; }

 private:
  void TakeHostReport(sim::CardFaults& faults);
  void ReportNewViolations();

  struct HostReport {
    std::vector<std::uint8_t> bytes;
    Clock::time_point due;
  };

  sim::VirtualCard card_;
  std::chrono::milliseconds reportDelay_;
  const Diagnostics& log_;
  Clock::time_point started_;           // the link's time 0
  std::chrono::milliseconds cardTime_;  // how far the link's clock has been moved
  std::optional<HostReport> hostReport_;
  std::optional<Clock::time_point> reportDue_;
  std::size_t violationsShown_ = 0;
};

}  // namespace t6::cardsim
