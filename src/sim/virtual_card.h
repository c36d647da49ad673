#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

namespace t6::sim {

// What the card does when the host sends the detect sequence.
enum class DetectAnswer { SyncRequest, Echo, None };

// Name, model, manufacturer, serial number, firmware version, hardware version.
inline constexpr std::size_t kIdentityTextCount = 6;

struct CardConfig {
  std::size_t inputReportLength = 65;   // report id included
  std::size_t outputReportLength = 65;  // report id included
  DetectAnswer detectAnswer = DetectAnswer::SyncRequest;
  bool silent = false;  // receives and checks everything, sends nothing
  // Sent as they are, so they may hold GBK bytes; a zero byte would cut the text short on the host.
  std::array<std::string, kIdentityTextCount> identity{"Ventra t6", "t6", "Oroval", "T6A0001", "1.0.4", "1.0"};
  std::uint8_t firstSequenceNumber = 0x21;
};

// The card's end of the HID link, in process: it answers the host's bring-up as the hardware does,
// with sequence and acknowledgement numbers of its own, and records every report the host gets
// wrong as a violation instead of answering it, so that a host test can fail on it.
class VirtualCard {
 public:
  explicit VirtualCard(CardConfig config = {});

  // `report` exactly as the host wrote it, report id first.
  void OnOutputReport(std::span<const std::uint8_t> report);

  bool HasInputReport() const { return !outbox_.empty(); }
  // The oldest input report as the host reads it: Lin - 1 bytes, no report id. Empty when none.
  std::vector<std::uint8_t> TakeInputReport();

  // Asks the host for link synchronisation, as the card does after the detect sequence or on its own.
  void SendSyncRequest();
  // Sends `data` in the EA session behind the session identifier; the host must acknowledge it.
  void SendEaData(std::span<const std::uint8_t> data);

  const std::vector<std::string>& Violations() const { return violations_; }
  bool LinkSynchronised() const { return linkSynchronised_; }
  bool IdentificationAccepted() const { return identificationAccepted_; }
  bool EaSessionOpen() const { return eaSessionOpen_; }
  // The command bytes of each EA data packet taken, in order.
  const std::vector<std::vector<std::uint8_t>>& EaCommands() const { return eaCommands_; }
  const CardConfig& Config() const { return config_; }

 private:
  void Dispatch(std::span<const std::uint8_t> packet);
  void AnswerDetect();
  void OnLinkSync(std::span<const std::uint8_t> packet);
  void OnBareAcknowledgement(std::span<const std::uint8_t> packet);
  void OnControlPacket(std::span<const std::uint8_t> packet);
  void OnEaPacket(std::span<const std::uint8_t> packet);
  void OnEaCommand(std::span<const std::uint8_t> command);

  void Accept(std::span<const std::uint8_t> packet);
  void Reject(const std::string& violation);

  bool SendPacket(std::uint8_t control, std::uint8_t session, std::span<const std::uint8_t> payload,
                  std::span<const std::uint8_t> payloadTail = {});
  void SendBareAcknowledgement();
  void Queue(std::span<const std::uint8_t> bytes);

  CardConfig config_;
  std::vector<std::uint8_t> identification_;  // the identification information message
  bool usable_ = true;
  std::uint8_t sequence_;
  std::uint8_t acknowledgement_ = 0;
  std::size_t reportsReceived_ = 0;
  bool linkSynchronised_ = false;
  bool identificationAccepted_ = false;
  bool eaSessionOpen_ = false;
  std::vector<std::uint8_t> unacknowledgedEa_;  // sequence numbers of EA packets sent
  std::deque<std::vector<std::uint8_t>> outbox_;
  std::vector<std::string> violations_;
  std::vector<std::vector<std::uint8_t>> eaCommands_;
};

}  // namespace t6::sim
