// What the card sends above the link: answers to EA commands, answers held back by a fault, and
// battery reports.
#include <algorithm>
#include <utility>

#include "core/device/opcodes.h"
#include "sim/virtual_card.h"

namespace t6::sim {

namespace {

using std::chrono_literals::operator""ms;

}  // namespace

void VirtualCard::SendBatteryReport(std::uint16_t raw) {
  if (!eaSessionOpen_) return;
  const std::uint8_t report[] = {opcode::kBatteryReport, static_cast<std::uint8_t>(raw & 0xFF),
                                 static_cast<std::uint8_t>(raw >> 8)};
  SendEaData(report);
}

void VirtualCard::AdvanceTime(std::chrono::milliseconds by) {
  if (by < 0ms) return;  // the card's clock never runs back
  now_ += by;
  ReleaseDueAnswers();
  SendDueBatteryReports();
}

std::optional<std::chrono::milliseconds> VirtualCard::NextDueTime() const {
  std::optional<std::chrono::milliseconds> next;
  if (eaSessionOpen_ && Config().batteryInterval > 0ms) next = nextBatteryReport_;
  for (const HeldAnswer& held : held_) {
    if (!next || held.due < *next) next = held.due;
  }
  return next;
}

// Every EA command the host gets through lands here. One the card does not like is still
// acknowledged, as the link below it would.
void VirtualCard::OnEaCommand(std::span<const std::uint8_t> command) {
  eaCommands_.emplace_back(command.begin(), command.end());
  CommandAnswer answer = store_->Handle(command, faults);
  if (!answer.violation.empty()) Reject(answer.violation);
  Answer(command[0], std::move(answer.reply));
}

void VirtualCard::Answer(std::uint8_t command, std::vector<std::uint8_t> reply) {
  if (faults.dropReply.opcode == command && Strike(faults.dropReply.times)) return;
  if (faults.delayReply.opcode == command && Strike(faults.delayReply.times)) {
    held_.push_back({now_ + faults.delayReply.delay, std::move(reply)});
    return;
  }
  SendAnswer(reply);
}

// A command with a reply is answered by the reply alone; any other by a bare acknowledgement.
void VirtualCard::SendAnswer(std::span<const std::uint8_t> reply) {
  if (reply.empty()) {
    SendBareAcknowledgement();
  } else {
    SendEaData(reply);
  }
}

// In the order they were held, which for equal delays is the order of the commands.
void VirtualCard::ReleaseDueAnswers() {
  for (auto held = held_.begin(); held != held_.end();) {
    if (held->due > now_) {
      ++held;
      continue;
    }
    const auto reply = std::move(held->reply);
    held = held_.erase(held);
    SendAnswer(reply);
  }
}

void VirtualCard::SendDueBatteryReports() {
  if (!eaSessionOpen_ || Config().batteryInterval == 0ms) return;
  for (; nextBatteryReport_ <= now_; nextBatteryReport_ += Config().batteryInterval) {
    SendBatteryReport(NextBatteryRaw());
  }
}

std::uint16_t VirtualCard::NextBatteryRaw() {
  const std::vector<std::uint16_t>& steps = Config().batterySteps;
  if (steps.empty()) return Config().batteryRaw;
  const std::uint16_t raw = steps[std::min(batteryStep_, steps.size() - 1)];
  if (batteryStep_ < steps.size()) ++batteryStep_;
  return raw;
}

}  // namespace t6::sim
