#include "sim/program/clocked_card.h"

#include <utility>

namespace t6::cardsim {

ClockedCard::ClockedCard(sim::CardConfig config, sim::CardFaults faults, std::chrono::milliseconds reportDelay,
                         const Diagnostics& log)
    : store_(std::make_shared<sim::CardStore>(std::move(config))),
      faults_(faults),
      reportDelay_(reportDelay),
      log_(log) {}

void ClockedCard::Connect(HostId host, Clock::time_point now) {
  links_.erase(host);
  links_.emplace(host, HostLink(store_, reportDelay_, log_, now));
}

void ClockedCard::Disconnect(HostId host) {
  if (links_.erase(host) == 0) return;
  if (links_.empty()) Restart();
}

// The links go first: none may keep the old store.
void ClockedCard::Restart() {
  links_.clear();
  store_ = std::make_shared<sim::CardStore>(store_->KeptConfig());
  completedSeen_ = false;
}

void ClockedCard::CatchUp(Clock::time_point now) {
  for (auto& [host, link] : links_) link.CatchUp(now, faults_);
}

bool ClockedCard::HasRoomForHostReport(HostId host) const {
  const auto link = links_.find(host);
  return link == links_.end() || link->second.HasRoomForHostReport();
}

void ClockedCard::PutHostReport(HostId host, std::span<const std::uint8_t> report, Clock::time_point now) {
  const auto link = links_.find(host);
  if (link != links_.end()) link->second.PutHostReport(report, now);
}

std::optional<std::vector<std::uint8_t>> ClockedCard::TakeDueReport(HostId host, Clock::time_point now) {
  const auto link = links_.find(host);
  if (link == links_.end()) return std::nullopt;
  return link->second.TakeDueReport(now);
}

std::optional<Clock::time_point> ClockedCard::NextCatchUp() const {
  std::optional<Clock::time_point> next;
  for (const auto& [host, link] : links_) next = Earlier(next, link.NextCatchUp());
  return next;
}

std::optional<Clock::time_point> ClockedCard::NextReport(HostId host) const {
  const auto link = links_.find(host);
  if (link == links_.end()) return std::nullopt;
  return link->second.NextReport();
}

// The card stops counting a write as completed when the next one starts, which rearms this.
std::optional<std::vector<std::uint8_t>> ClockedCard::TakeCompletedImage() {
  const bool completed = store_->Firmware().Completed();
  const bool fresh = completed && !completedSeen_;
  completedSeen_ = completed;
  if (!fresh) return std::nullopt;
  return store_->Firmware().Image();
}

}  // namespace t6::cardsim
