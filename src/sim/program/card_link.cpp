#include "sim/program/card_link.h"

#include <utility>

namespace t6::cardsim {

using std::chrono::milliseconds;

CardLink::CardLink(std::shared_ptr<sim::CardStore> store, milliseconds reportDelay, const Diagnostics& log,
                   Clock::time_point now)
    : card_(std::move(store)), reportDelay_(reportDelay), log_(log), started_(now), cardTime_(0) {}

// Whole milliseconds since the start, never summed steps, so the link's clock does not drift.
void CardLink::CatchUp(Clock::time_point now, sim::CardFaults& faults) {
  const auto elapsed = std::chrono::floor<milliseconds>(now - started_);
  if (elapsed > cardTime_) {
    card_.AdvanceTime(elapsed - cardTime_);
    cardTime_ = elapsed;
  }
  if (hostReport_ && hostReport_->due <= now) TakeHostReport(faults);
  ReportNewViolations();
}

// The faults are the card's and outlive the link, which the card forgets when its last host
// leaves: the link holds them only while it takes the report.
void CardLink::TakeHostReport(sim::CardFaults& faults) {
  const HostReport report = std::move(*hostReport_);
  hostReport_.reset();
  log_.Report("in", report.bytes);
  const std::size_t commandsBefore = card_.EaCommands().size();
  std::swap(card_.faults, faults);
  card_.OnOutputReport(report.bytes);
  std::swap(card_.faults, faults);
  // A command whole as the card took it, its opcode first, whatever packets carried it.
  const auto& commands = card_.EaCommands();
  for (std::size_t i = commandsBefore; i < commands.size(); ++i) log_.Report("command", commands[i]);
}

void CardLink::PutHostReport(std::span<const std::uint8_t> report, Clock::time_point now) {
  hostReport_ = HostReport{{report.begin(), report.end()}, now + reportDelay_};
}

std::optional<std::vector<std::uint8_t>> CardLink::TakeDueReport(Clock::time_point now) {
  if (!card_.HasInputReport()) return std::nullopt;
  if (!reportDue_) reportDue_ = now + reportDelay_;
  if (*reportDue_ > now) return std::nullopt;
  reportDue_.reset();
  auto report = card_.TakeInputReport();
  log_.Report("out", report);
  return report;
}

std::optional<Clock::time_point> CardLink::NextCatchUp() const {
  std::optional<Clock::time_point> next;
  if (const auto due = card_.NextDueTime()) next = started_ + *due;
  if (hostReport_) next = Earlier(next, hostReport_->due);
  return next;
}

void CardLink::ReportNewViolations() {
  const auto& violations = card_.Violations();
  for (; violationsShown_ < violations.size(); ++violationsShown_) {
    log_.Line("violation: " + violations[violationsShown_]);
  }
}

}  // namespace t6::cardsim
