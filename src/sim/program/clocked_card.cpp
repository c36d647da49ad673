#include "sim/program/clocked_card.h"

#include <algorithm>
#include <utility>

namespace t6::cardsim {

namespace {

struct NamedRecord {
  const char* name;
  RecordKind kind;
};
// The names the fault options give the records.
constexpr NamedRecord kRecords[] = {
    {"reverb", RecordKind::kReverb}, {"advanced", RecordKind::kAdvanced}, {"texiao", RecordKind::kTexiao}};

std::span<const std::uint8_t> KeptRecord(const sim::CardSettings& settings, RecordKind kind) {
  switch (kind) {
    case RecordKind::kReverb:
      return RecordBytes(settings.Reverb());
    case RecordKind::kAdvanced:
      return RecordBytes(settings.Advanced());
    case RecordKind::kTexiao:
      return RecordBytes(settings.Texiao());
  }
  return {};
}

std::string Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

}  // namespace

ClockedCard::ClockedCard(sim::CardConfig config, sim::CardFaults faults, std::chrono::milliseconds reportDelay,
                         const Diagnostics& log)
    : store_(std::make_shared<sim::CardStore>(std::move(config))),
      faults_(faults),
      reportDelay_(reportDelay),
      log_(log) {
  TakeRecordChanges();  // what the card starts with is no change
}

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

namespace t6::cardsim {

std::vector<std::string> ClockedCard::TakeRecordChanges() {
  std::vector<std::string> lines;
  for (const NamedRecord& record : kRecords) {
    const auto bytes = KeptRecord(store_->Settings(), record.kind);
    auto& seen = recordsSeen_[static_cast<std::size_t>(record.kind)];
    if (std::equal(bytes.begin(), bytes.end(), seen.begin(), seen.end())) continue;
    seen.assign(bytes.begin(), bytes.end());
    lines.push_back("the " + std::string(record.name) + " record now holds " + Hex(bytes));
  }
  return lines;
}

}  // namespace t6::cardsim
