/*
 * Validates the card's configuration once at construction and, while it is valid, turns each host
 * output report into a verdict: malformed reports become numbered violations, the detect probe
 * gets its configured answer, and well-formed packets go by control and session byte to the link,
 * control or EA handlers. Every reply is built by SendPacket, which stamps the card's own sequence
 * number and the last accepted host sequence number. Queue then cuts each reply into input
 * reports, which TakeInputReport hands out oldest first. The identification message is built once
 * from the identity texts and reused for each StartIdentification. A card with a bad configuration
 * or no store records why, and afterwards it neither takes reports nor sends.
 */
#include "sim/virtual_card.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "core/device/opcodes.h"
#include "core/hid/output_report.h"
#include "core/link/link_packet.h"
#include "sim/host_report_checks.h"

namespace t6::sim {

namespace {

using std::chrono_literals::operator""ms;

// The whole packet has to fit its 16-bit length field.
constexpr std::size_t kMaxPayloadLength = 0xFFFF - kHeaderLength - 1;
// EA data travels behind the session identifier in the same payload, so the identifier's bytes
// come off the payload limit.
constexpr std::size_t kMaxEaDataLength = kMaxPayloadLength - kEaSessionIdentifier.size();

// High byte first: 0x0123 appends 0x01 then 0x23; bits above the sixteenth are dropped.
void AppendBigEndian16(std::vector<std::uint8_t>& bytes, std::size_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// Each text travels zero-terminated in the parameter whose id is its index.
std::vector<std::uint8_t> IdentificationMessage(const std::array<std::string, kIdentityTextCount>& identity) {
  // Two start bytes, then two placeholder bytes for the message length, filled in once every
  // parameter is appended.
  std::vector<std::uint8_t> message{kMessageStart, kMessageStart, 0, 0};
  AppendBigEndian16(message, kMessageIdentificationInformation);
  for (std::size_t id = 0; id < identity.size(); ++id) {
    // The parameter length counts its own header, the text and the zero terminator, so a two-byte
    // text gives kParameterHeaderLength + 3.
    AppendBigEndian16(message, kParameterHeaderLength + identity[id].size() + 1);
    AppendBigEndian16(message, id);
    message.insert(message.end(), identity[id].begin(), identity[id].end());
    message.push_back(0);
  }
  // The length covers the whole message, start bytes and length field included.
  message[2] = static_cast<std::uint8_t>(message.size() >> 8);
  message[3] = static_cast<std::uint8_t>(message.size() & 0xFF);
  return message;
}

// A report carries its id and at least one byte, and none is longer than the host's report buffer.
bool ReportLengthFits(std::size_t length) { return length >= 2 && length <= kMaxReportLength; }

// The card never keeps a record out of range; a reply that carries one is a fault to arm.
std::optional<std::string> CheckRecords(const CardConfig& config) {
  // Reverb, advanced and texiao records are checked in that order, and the first field out of
  // range is the one reported.
  if (auto problem = FieldOutOfRange(RecordKind::kReverb, RecordBytes(config.reverb))) return problem;
  if (auto problem = FieldOutOfRange(RecordKind::kAdvanced, RecordBytes(config.advanced))) return problem;
  return FieldOutOfRange(RecordKind::kTexiao, RecordBytes(config.texiao));
}

// Returns the first problem found, or nullopt when the configuration can be served;
// identificationLength is the size of the whole identification message, built before this check
// runs.
std::optional<std::string> CheckConfig(const CardConfig& config, std::size_t identificationLength) {
  if (!ReportLengthFits(config.inputReportLength)) {
    return "input report length " + std::to_string(config.inputReportLength) + " outside 2.." +
           std::to_string(kMaxReportLength);
  }
  if (!ReportLengthFits(config.outputReportLength)) {
    return "output report length " + std::to_string(config.outputReportLength) + " outside 2.." +
           std::to_string(kMaxReportLength);
  }
  // A zero byte inside an identity text would end it early on the wire, since each text travels
  // zero-terminated.
  for (std::size_t id = 0; id < config.identity.size(); ++id) {
    if (config.identity[id].find('\0') != std::string::npos) {
      return "identity text " + std::to_string(id) + " holds a zero byte";
    }
  }
  // The identification message goes out as one packet payload, so its full length must stay within
  // kMaxPayloadLength.
  if (identificationLength > kMaxPayloadLength) return "identity texts too long for one packet";
  if (config.cpSerial.size() > kCpSerialMaxLength) return "CP serial longer than 30 bytes";
  if (config.cpSerial.find('\0') != std::string::npos) return "CP serial holds a zero byte";
  if (config.batteryInterval < 0ms) return "negative battery interval";
  return CheckRecords(config);
}

}  // namespace

// Gives the card a store of its own, so no other link shares its settings and firmware.
VirtualCard::VirtualCard(CardConfig config) : VirtualCard(std::make_shared<CardStore>(std::move(config))) {}

// A null store is swapped for one with the default configuration so that Config() always has a
// store to read; the card is then marked unusable and takes and sends nothing.
VirtualCard::VirtualCard(std::shared_ptr<CardStore> store) : store_(std::move(store)) {
  if (!store_) {
    store_ = std::make_shared<CardStore>(CardConfig{});
    violations_.push_back("card configuration: no card store");
    usable_ = false;
  }
  // Built before the check because CheckConfig needs its size; the configured first sequence
  // number is the one the card's first packet carries.
  identification_ = IdentificationMessage(Config().identity);
  sequence_ = Config().firstSequenceNumber;
  // A failed check keeps the store and the identification message but leaves the card unusable,
  // with the reason among its violations.
  if (auto problem = CheckConfig(Config(), identification_.size())) {
    violations_.push_back("card configuration: " + *problem);
    usable_ = false;
  }
}

void VirtualCard::OnOutputReport(std::span<const std::uint8_t> report) {
  // An unusable card does not count the report either.
  if (!usable_) return;
  // Counted before any check, so the first report a usable card takes is numbered 1 in Reject's
  // messages.
  ++reportsReceived_;
  // Checks run in order: frame, detect probe, host packet header; only a packet that passes all
  // three is dispatched.
  const ReportFrame frame = ReadReportFrame(report, Config().outputReportLength);
  if (!frame.violation.empty()) {
    Reject(frame.violation);
  } else if (frame.detect) {
    AnswerDetect();
  } else if (auto problem = CheckHostPacketHeader(frame.packet)) {
    Reject(*problem);
  } else {
    Dispatch(frame.packet);
  }
}

// Oldest first; an empty vector means no report is waiting.
std::vector<std::uint8_t> VirtualCard::TakeInputReport() {
  if (outbox_.empty()) return {};
  auto report = std::move(outbox_.front());
  outbox_.pop_front();
  return report;
}

void VirtualCard::SendSyncRequest() { SendPacket(kControlSyncRequest, kSessionLink, kLinkSyncPayload); }

void VirtualCard::SendEaData(std::span<const std::uint8_t> data) {
  // Empty or oversize data is refused with a violation not tied to any output report, and nothing
  // is sent.
  if (data.empty() || data.size() > kMaxEaDataLength) {
    violations_.push_back("card asked to send EA data of " + std::to_string(data.size()) + " bytes");
    return;
  }
  // Read before SendPacket, which advances the sequence number; the number is remembered only if
  // the packet went out, so a silent card waits for no acknowledgement.
  const std::uint8_t sequence = sequence_;
  if (SendPacket(kControlAck, kSessionEa, kEaSessionIdentifier, data)) unacknowledgedEa_.push_back(sequence);
}

void VirtualCard::Dispatch(std::span<const std::uint8_t> packet) {
  // The control byte is tested before the session, so a sync answer is taken on any session;
  // packets on neither the link nor the control session are treated as EA data.
  if (packet[offset::kControl] == kControlSyncAnswer) {
    OnLinkSync(packet);
  } else if (packet[offset::kSession] == kSessionLink) {
    OnBareAcknowledgement(packet);
  } else if (packet[offset::kSession] == kSessionControl) {
    OnControlPacket(packet);
  } else {
    OnEaPacket(packet);
  }
}

void VirtualCard::AnswerDetect() {
  switch (Config().detectAnswer) {
    case DetectAnswer::SyncRequest:
      SendSyncRequest();
      break;
    // The echo is raw bytes queued without SendPacket, so it takes no sequence number and has to
    // test silence itself.
    case DetectAnswer::Echo:
      if (!Config().silent) Queue(kDetectSequence);
      break;
    case DetectAnswer::None:
      break;
  }
}

// A new synchronisation restarts the link, so the sessions above it have to be opened again.
void VirtualCard::OnLinkSync(std::span<const std::uint8_t> packet) {
  // Accepted first so that the bare acknowledgement sent below acknowledges the host's sync
  // answer; answers held from before the restart are dropped.
  Accept(packet);
  linkSynchronised_ = true;
  identificationAccepted_ = false;
  eaSessionOpen_ = false;
  held_.clear();
  SendBareAcknowledgement();
}

void VirtualCard::OnBareAcknowledgement(std::span<const std::uint8_t> packet) {
  // The host acknowledges one of the card's EA packets by its sequence number; the first matching
  // entry is removed, so acknowledging the same number twice is a violation unless the card sent
  // it twice.
  const std::uint8_t acknowledged = packet[offset::kAcknowledgement];
  const auto sent = std::find(unacknowledgedEa_.begin(), unacknowledgedEa_.end(), acknowledged);
  if (sent == unacknowledgedEa_.end()) {
    Reject("bare acknowledgement of card sequence number " + Hex(acknowledged) +
           ", which no unacknowledged EA packet carries");
    return;
  }
  unacknowledgedEa_.erase(sent);
  ++bareAcknowledgements_;
  // Accepted only after the match, so a rejected acknowledgement leaves the card's acknowledgement
  // number as it was.
  Accept(packet);
}

void VirtualCard::OnControlPacket(std::span<const std::uint8_t> packet) {
  const auto message = PacketPayload(packet);
  if (auto problem = CheckHostControlMessage(message)) {
    Reject(*problem);
    return;
  }
  // The message id sits at offset 4, after the two start bytes and the two length bytes laid out
  // as in IdentificationMessage; any other message id is accepted but gets no answer.
  Accept(packet);
  switch (ReadBigEndian16(message, 4)) {
    case kMessageStartIdentification:
      SendPacket(kControlAck, kSessionControl, identification_);
      break;
    case kMessageIdentificationAccepted:
      identificationAccepted_ = true;
      SendBareAcknowledgement();
      break;
    case kMessageStartEaSession:
      eaSessionOpen_ = true;
      // The first battery report falls due one battery interval after the session opens, counted
      // on the card's own clock.
      nextBatteryReport_ = now_ + Config().batteryInterval;
      SendBareAcknowledgement();
      break;
  }
}

void VirtualCard::OnEaPacket(std::span<const std::uint8_t> packet) {
  const auto payload = PacketPayload(packet);
  // The data format is checked before the session state, so malformed data is reported as such
  // even before the session opens.
  if (auto problem = CheckHostEaData(payload)) {
    Reject(*problem);
    return;
  }
  if (!eaSessionOpen_) {
    Reject("EA data before StartEAProtocolSession");
    return;
  }
  Accept(packet);
  // The command handler sees only the bytes behind the session identifier.
  OnEaCommand(payload.subspan(kEaSessionIdentifier.size()));
}

// The host's sequence number becomes the acknowledgement number of every packet the card sends
// next.
void VirtualCard::Accept(std::span<const std::uint8_t> packet) { acknowledgement_ = packet[offset::kSequence]; }

void VirtualCard::Reject(const std::string& violation) {
  violations_.push_back("output report " + std::to_string(reportsReceived_) + ": " + violation);
}

// Returns whether the packet went out; a silent or misconfigured card sends nothing.
bool VirtualCard::SendPacket(std::uint8_t control, std::uint8_t session, std::span<const std::uint8_t> payload,
                             std::span<const std::uint8_t> payloadTail) {
  if (!usable_ || Config().silent) return false;
  // Sized for the header, both payload parts and one byte more, then shrunk to the length
  // EncodeLinkPacket reports; the 8-bit sequence number wraps from 255 to 0.
  std::vector<std::uint8_t> packet(kHeaderLength + payload.size() + payloadTail.size() + 1);
  packet.resize(EncodeLinkPacket({control, sequence_, acknowledgement_, session}, payload, packet, payloadTail));
  ++sequence_;
  Queue(packet);
  return true;
}

// Still takes a sequence number, as every packet through SendPacket does.
void VirtualCard::SendBareAcknowledgement() { SendPacket(kControlAck, kSessionLink, {}); }

// A packet longer than one report goes on at the start of the next; no report holds two packets.
void VirtualCard::Queue(std::span<const std::uint8_t> bytes) {
  // The host reads each input report without its id byte. With an input report length of 17 each
  // report holds 16 bytes, so a 40-byte packet goes out as 16, 16 and 8 bytes, the last padded
  // with zeros to 16; empty bytes queue nothing.
  const std::size_t reportData = Config().inputReportLength - 1;
  for (std::size_t at = 0; at < bytes.size(); at += reportData) {
    const auto part = bytes.subspan(at, std::min(reportData, bytes.size() - at));
    std::vector<std::uint8_t> report(reportData, 0);
    std::copy(part.begin(), part.end(), report.begin());
    outbox_.push_back(std::move(report));
  }
}

}  // namespace t6::sim
