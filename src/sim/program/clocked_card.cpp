#include "sim/program/clocked_card.h"

#include <utility>

namespace t6::cardsim {

using std::chrono::milliseconds;

ClockedCard::ClockedCard(sim::CardConfig config, sim::CardFaults faults, milliseconds reportDelay,
                         const Diagnostics& log, Clock::time_point now)
    : card_(std::move(config)), reportDelay_(reportDelay), log_(log), started_(now), cardTime_(0) {
  card_.faults = faults;
}

void ClockedCard::Restart(Clock::time_point now) {
  const sim::CardFaults faults = card_.faults;
  card_ = sim::VirtualCard(KeptConfig());
  card_.faults = faults;
  started_ = now;
  cardTime_ = milliseconds(0);
  hostReport_.reset();
  reportDue_.reset();
  violationsShown_ = 0;
  completedSeen_ = false;
}

sim::CardConfig ClockedCard::KeptConfig() const {
  sim::CardConfig config = card_.Config();
  config.reverb = card_.Reverb();
  config.advanced = card_.Advanced();
  config.texiao = card_.Texiao();
  config.mixOn = card_.MixOn();
  config.chargeOn = card_.ChargeOn();
  return config;
}

// Whole milliseconds since the start, never summed steps, so the card's clock does not drift.
void ClockedCard::CatchUp(Clock::time_point now) {
  const auto elapsed = std::chrono::floor<milliseconds>(now - started_);
  if (elapsed > cardTime_) {
    card_.AdvanceTime(elapsed - cardTime_);
    cardTime_ = elapsed;
  }
  if (hostReport_ && hostReport_->due <= now) {
    const HostReport report = std::move(*hostReport_);
    hostReport_.reset();
    log_.Report("in", report.bytes);
    card_.OnOutputReport(report.bytes);
  }
  ReportNewViolations();
}

void ClockedCard::PutHostReport(std::span<const std::uint8_t> report, Clock::time_point now) {
  hostReport_ = HostReport{{report.begin(), report.end()}, now + reportDelay_};
}

std::optional<std::vector<std::uint8_t>> ClockedCard::TakeDueReport(Clock::time_point now) {
  if (!card_.HasInputReport()) return std::nullopt;
  if (!reportDue_) reportDue_ = now + reportDelay_;
  if (*reportDue_ > now) return std::nullopt;
  reportDue_.reset();
  auto report = card_.TakeInputReport();
  log_.Report("out", report);
  return report;
}

// The card stops counting a write as completed when the next one starts, which rearms this.
std::optional<std::vector<std::uint8_t>> ClockedCard::TakeCompletedImage() {
  const bool fresh = card_.UpdateCompleted() && !completedSeen_;
  completedSeen_ = card_.UpdateCompleted();
  if (!fresh) return std::nullopt;
  return card_.FirmwareImage();
}

std::optional<Clock::time_point> ClockedCard::NextCatchUp() const {
  std::optional<Clock::time_point> next;
  if (const auto due = card_.NextDueTime()) next = started_ + *due;
  if (hostReport_) next = Earlier(next, hostReport_->due);
  return next;
}

void ClockedCard::ReportNewViolations() {
  const auto& violations = card_.Violations();
  for (; violationsShown_ < violations.size(); ++violationsShown_) {
    log_.Line("violation: " + violations[violationsShown_]);
  }
}

}  // namespace t6::cardsim
