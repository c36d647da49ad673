#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/model/params.h"
#include "sim/card_config.h"
#include "sim/card_faults.h"
#include "sim/card_store.h"

namespace t6::sim {

// The card's end of the HID link, in process: it answers the host's bring-up as the hardware does,
// with sequence and acknowledgement numbers of its own, and records every report the host gets
// wrong as a violation instead of answering it, so that a host test can fail on it. Above the
// link it keeps the card's settings, answers the EA commands, writes firmware and reports its
// battery; `faults` makes it fail on purpose. Time passes only through AdvanceTime.
//
// The settings and the firmware it answers from are the card's store, which outlives the link: a
// card that forgets its link keeps them.
class VirtualCard {
 public:
  // A card of its own, with one host.
  explicit VirtualCard(CardConfig config = {});
  // A new link to the card that keeps `store`.
  explicit VirtualCard(std::shared_ptr<CardStore> store);
  // A copy would be a second link to the same store, which the card never has.
  VirtualCard(const VirtualCard&) = delete;
  VirtualCard& operator=(const VirtualCard&) = delete;
  VirtualCard(VirtualCard&&) = default;
  VirtualCard& operator=(VirtualCard&&) = default;

  // `report` exactly as the host wrote it, report id first.
  void OnOutputReport(std::span<const std::uint8_t> report);

  bool HasInputReport() const { return !outbox_.empty(); }
  // Whether an answer is held back by a delay fault.
  bool HoldsAnswers() const { return !held_.empty(); }
  // The oldest input report as the host reads it: Lin - 1 bytes, no report id. Empty when none.
  std::vector<std::uint8_t> TakeInputReport();

  // Asks the host for link synchronisation, as the card does after the detect sequence or on its own.
  void SendSyncRequest();
  // Sends `data` in the EA session behind the session identifier; the host must acknowledge it.
  void SendEaData(std::span<const std::uint8_t> data);
  // 0x81 with `raw` in hundredths of a volt; nothing before the EA session is open.
  void SendBatteryReport(std::uint16_t raw);
  // Moves the card's clock on: sends the held replies that are due, then the battery reports.
  void AdvanceTime(std::chrono::milliseconds by);
  // The card's time, counted from its start, at which AdvanceTime next has something to send: a
  // held reply or a battery report; nullopt when nothing waits for the clock.
  std::optional<std::chrono::milliseconds> NextDueTime() const;

  // Armed by tests at any time; see CardFaults. They strike on the commands this link takes.
  CardFaults faults;

  const std::vector<std::string>& Violations() const { return violations_; }
  bool LinkSynchronised() const { return linkSynchronised_; }
  bool IdentificationAccepted() const { return identificationAccepted_; }
  bool EaSessionOpen() const { return eaSessionOpen_; }
  // How many of the card's EA packets the host acknowledged by a bare acknowledgement.
  std::size_t BareAcknowledgementsTaken() const { return bareAcknowledgements_; }
  // The command bytes of each EA data packet taken, in order.
  const std::vector<std::vector<std::uint8_t>>& EaCommands() const { return eaCommands_; }
  const CardConfig& Config() const { return store_->Config(); }

  // The card's, as every link to it sees them.
  const ReverbParams& Reverb() const { return store_->Settings().Reverb(); }
  const AdvancedParams& Advanced() const { return store_->Settings().Advanced(); }
  const TexiaoParams& Texiao() const { return store_->Settings().Texiao(); }
  bool MixOn() const { return store_->Settings().MixOn(); }
  bool ChargeOn() const { return store_->Settings().ChargeOn(); }
  // The effect index of every 0x07 taken, in order.
  const std::vector<std::uint8_t>& PlayedEffects() const { return store_->Settings().PlayedEffects(); }
  const std::vector<std::uint8_t>& FirmwareImage() const { return store_->Firmware().Image(); }
  bool UpdateCompleted() const { return store_->Firmware().Completed(); }
  std::size_t BlocksReceived() const { return store_->Firmware().BlocksReceived(); }

 private:
  void Dispatch(std::span<const std::uint8_t> packet);
  void AnswerDetect();
  void OnLinkSync(std::span<const std::uint8_t> packet);
  void OnBareAcknowledgement(std::span<const std::uint8_t> packet);
  void OnControlPacket(std::span<const std::uint8_t> packet);
  void OnEaPacket(std::span<const std::uint8_t> packet);
  void OnEaCommand(std::span<const std::uint8_t> command);
  void Answer(std::uint8_t command, std::vector<std::uint8_t> reply);
  void SendAnswer(std::span<const std::uint8_t> reply);
  void ReleaseDueAnswers();
  void SendDueBatteryReports();
  std::uint16_t NextBatteryRaw();

  void Accept(std::span<const std::uint8_t> packet);
  void Reject(const std::string& violation);

  bool SendPacket(std::uint8_t control, std::uint8_t session, std::span<const std::uint8_t> payload,
                  std::span<const std::uint8_t> payloadTail = {});
  void SendBareAcknowledgement();
  void Queue(std::span<const std::uint8_t> bytes);

  std::shared_ptr<CardStore> store_;
  std::vector<std::uint8_t> identification_;  // the identification information message
  bool usable_ = true;
  std::uint8_t sequence_ = 0;
  std::uint8_t acknowledgement_ = 0;
  std::size_t reportsReceived_ = 0;
  bool linkSynchronised_ = false;
  bool identificationAccepted_ = false;
  bool eaSessionOpen_ = false;
  std::vector<std::uint8_t> unacknowledgedEa_;  // sequence numbers of EA packets sent
  std::size_t bareAcknowledgements_ = 0;
  std::deque<std::vector<std::uint8_t>> outbox_;
  std::vector<std::string> violations_;
  std::vector<std::vector<std::uint8_t>> eaCommands_;

  // An answer that a delay fault holds back, and when it goes out.
  struct HeldAnswer {
    std::chrono::milliseconds due;
    std::vector<std::uint8_t> reply;
  };
  std::chrono::milliseconds now_{0};
  std::chrono::milliseconds nextBatteryReport_{0};
  std::size_t batteryStep_ = 0;  // the next of the battery steps
  std::vector<HeldAnswer> held_;
};

}  // namespace t6::sim
