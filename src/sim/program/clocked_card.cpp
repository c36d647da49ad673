/*
 * Keeps the virtual card's store and, while it has hosts, one link to it. The transport calls
 * Connect and Disconnect as hosts come and go, and the loop calls CatchUp, PutHostReport and
 * TakeDueReport, which do nothing or return nothing while there is no link. A restart builds a
 * fresh store from the kept config, so the settings survive but the link, the hosts and any
 * firmware write do not. TakeCompletedImage and TakeRecordChanges each compare against what they
 * last handed out, so a given change is reported only once.
 */
#include "sim/program/clocked_card.h"

#include <algorithm>
#include <utility>

#include "core/model/ventra_t6.h"

namespace t6::cardsim {

namespace {

// Returns the settings' stored bytes for one record kind; the empty span after the switch is
// reached only for a value outside the three named kinds.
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
  // hosts_ is a set, so connecting the same id twice counts it once; the link is made only when
  // none exists, so later hosts join the running link.
  hosts_.insert(host);
  if (!link_) link_.emplace(store_, reportDelay_, log_, now);
}

void ClockedCard::Disconnect(HostId host) {
  // An id that is not connected changes nothing, so a repeated Disconnect for one host cannot
  // restart the card twice.
  if (hosts_.erase(host) == 0) return;
  if (hosts_.empty()) Restart();
}

void ClockedCard::Restart() { RestartAs(store_->KeptConfig()); }

void ClockedCard::RestartWithFirmware(std::string firmwareVersion) {
  sim::CardConfig config = store_->KeptConfig();
  // Only the firmware version text in the identity changes; every other kept setting goes into the
  // new store as it was.
  config.identity[sim::kFirmwareVersionText] = std::move(firmwareVersion);
  RestartAs(std::move(config));
}

// The link goes first: it may not keep the old store.
void ClockedCard::RestartAs(sim::CardConfig config) {
  hosts_.clear();
  link_.reset();
  store_ = std::make_shared<sim::CardStore>(std::move(config));
  // recordsSeen_ is not cleared, so the next TakeRecordChanges compares the new store's records
  // with the last bytes handed out and reports only those that differ.
  completedSeen_ = false;
}

void ClockedCard::CatchUp(Clock::time_point now) {
  if (link_) link_->CatchUp(now, faults_);
}

bool ClockedCard::HasRoomForHostReport() const { return !link_ || link_->HasRoomForHostReport(); }

void ClockedCard::PutHostReport(std::span<const std::uint8_t> report, Clock::time_point now) {
  if (link_) link_->PutHostReport(report, now);
}

std::optional<std::vector<std::uint8_t>> ClockedCard::TakeDueReport(Clock::time_point now) {
  if (!link_) return std::nullopt;
  return link_->TakeDueReport(now);
}

std::optional<Clock::time_point> ClockedCard::NextCatchUp() const {
  if (!link_) return std::nullopt;
  return link_->NextCatchUp();
}

std::optional<Clock::time_point> ClockedCard::NextReport() const {
  if (!link_) return std::nullopt;
  return link_->NextReport();
}

// The card stops counting a write as completed when the next one starts, which rearms this.
std::optional<std::vector<std::uint8_t>> ClockedCard::TakeCompletedImage() {
  // Traced: a write completes with completedSeen_ false, so the image goes out once; the next call
  // finds it already seen and returns nullopt; a new write clears Completed, which clears
  // completedSeen_ for the next completion.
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
  for (const RecordKind kind : VentraT6Table().Records()) {
    const auto bytes = KeptRecord(store_->Settings(), kind);
    auto& seen = recordsSeen_[static_cast<std::size_t>(kind)];
    // The four-iterator std::equal also compares lengths, so a record whose size differs from the
    // one last seen counts as changed.
    if (std::equal(bytes.begin(), bytes.end(), seen.begin(), seen.end())) continue;
    seen.assign(bytes.begin(), bytes.end());
    lines.push_back("the " + std::string(sim::RecordName(kind)) + " record now holds " + HexBytes(bytes));
  }
  return lines;
}

}  // namespace t6::cardsim
