#include <algorithm>

#include "core/link/link_checksum.h"
#include "core/link/mfi.h"

namespace t6 {

namespace {

bool BeginsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool IsDetectEcho(std::span<const std::uint8_t> chunk) {
  return BeginsWith(chunk, std::span(kDetectSequence).first(kDetectEchoPrefixLength));
}

bool BeginsPacket(std::span<const std::uint8_t> chunk) {
  return chunk.size() >= 2 && chunk[0] == kPacketStart1 && chunk[1] == kPacketStart2;
}

std::uint8_t NextSequenceNumber(std::uint8_t sequence) {
  return sequence >= mfi::kMaxSequenceNumber ? 1 : static_cast<std::uint8_t>(sequence + 1);
}

// Where the card's acknowledgement moves the current step, and whether that step then runs.
struct AcknowledgementRule {
  std::uint8_t from;
  std::uint8_t to;
  bool run;
};

constexpr AcknowledgementRule kAcknowledgementTable[] = {
    {kStepLinkSync, kStepStartIdentification, true},
    {kStepIdentificationAccepted, kStepStartEaSession, true},
    {kStepStartEaSession, kStepGetCpSerial, true},
    {kStepSetPara, kStepIdle, false},
    {kStepSetMix, kStepIdle, false},
    {kStepSetCharge, kStepIdle, false},
    {kStepSetAdvanced, kStepIdle, false},
    {kStepSetTexiao, kStepIdle, false},
    {kStepTryListen, kStepIdle, false},
};

}  // namespace

void mfi::OnReport(std::span<const std::uint8_t> chunk) {
  pendingLength_ = 0;
  // No device with reports longer than the chunk buffer is ever opened; such input is not ours.
  if (chunk.size() > lastChunk_.size()) return;
  // A chunk equal to the one before is taken for a repeat, even when the card meant it twice.
  if (std::equal(chunk.begin(), chunk.end(), lastChunk_.begin())) return;
  std::copy(chunk.begin(), chunk.end(), lastChunk_.begin());

  if (IsDetectEcho(chunk)) {
    MoveTo(kStepDetect);
    return;
  }
  if (expectStart_) {
    BeginPacket(chunk);
  } else {
    ContinuePacket(chunk);
  }
}

void mfi::ClearJoin() {
  expectStart_ = true;
  bytesMissing_ = 0;
  bytesJoined_ = 0;
  packetLength_ = 0;
}

void mfi::BeginPacket(std::span<const std::uint8_t> chunk) {
  if (!BeginsPacket(chunk) || chunk.size() < offset::kLength + 2) {
    ClearJoin();
    return;
  }
  const std::size_t length = ReadBigEndian16(chunk, offset::kLength);
  if (length <= chunk.size()) {
    bytesJoined_ = 0;
    packetLength_ = 0;
    OnPacket(chunk.first(length));
    return;
  }
  // A length the join buffer cannot hold is no packet of this link: drop it rather than join it.
  if (length > joinBuffer_.size()) {
    ClearJoin();
    return;
  }
  std::copy(chunk.begin(), chunk.end(), joinBuffer_.begin());
  bytesJoined_ = chunk.size();
  bytesMissing_ = length - chunk.size();
  packetLength_ = length;
  expectStart_ = false;
}

void mfi::ContinuePacket(std::span<const std::uint8_t> chunk) {
  // Bytes behind the end of the packet are ignored, so only the missing ones are kept.
  const std::size_t taken = std::min(chunk.size(), bytesMissing_);
  std::copy_n(chunk.begin(), taken, joinBuffer_.begin() + static_cast<std::ptrdiff_t>(bytesJoined_));
  if (bytesMissing_ > chunk.size()) {
    bytesJoined_ += taken;
    bytesMissing_ -= taken;
    return;
  }
  expectStart_ = true;
  bytesMissing_ = 0;
  OnPacket(std::span(joinBuffer_).first(packetLength_));
}

bool mfi::ValidatePacket(std::span<const std::uint8_t> packet) {
  const std::size_t length = packet.size();
  if (length < kHeaderLength || !BeginsPacket(packet)) return false;
  if (ReadBigEndian16(packet, offset::kLength) != length) return false;
  if (packet[offset::kHeaderChecksum] != LinkChecksum(packet, 0, offset::kHeaderChecksum)) return false;
  return length == kHeaderLength || packet[length - 1] == LinkChecksum(packet, offset::kPayload, length - 1);
}

void mfi::OnPacket(std::span<const std::uint8_t> packet) {
  if (!ValidatePacket(packet)) return;
  acknowledgement_ = packet[offset::kAcknowledgement];
  const std::uint8_t session = packet[offset::kSession];

  switch (packet[offset::kControl]) {
    case kControlSyncRequest:
      if (session == kSessionLink && packet.size() == kLinkSyncPacketLength) {
        MoveTo(kStepLinkSync);
        return;
      }
      break;
    case kControlAck:
      sequence_ = NextSequenceNumber(sequence_);
      if (session == kSessionLink || session == kSessionControl) ApplyAcknowledgement();
      break;
    default:
      break;
  }
  if (packet.size() <= kHeaderLength) return;
  if (session == kSessionControl) OnControlMessage(packet);
  if (session == kSessionEa) OnEaData(packet);
}

void mfi::ApplyAcknowledgement() {
  for (const AcknowledgementRule& rule : kAcknowledgementTable) {
    if (rule.from != currentStep_) continue;
    currentStep_ = rule.to;
    if (rule.run) RunStep();
    return;
  }
}

void mfi::OnControlMessage(std::span<const std::uint8_t> packet) {
  constexpr std::size_t kMessageAt = offset::kPayload;
  constexpr std::size_t kParametersAt = kMessageAt + kMessageHeaderLength;
  // The message header must lie in the payload, in front of the payload checksum.
  if (packet.size() < kParametersAt + 1) return;
  if (packet[kMessageAt] != kMessageStart || packet[kMessageAt + 1] != kMessageStart) return;
  if (ReadBigEndian16(packet, kMessageAt + 4) != kMessageIdentificationInformation) return;

  const int messageLength = ReadBigEndian16(packet, kMessageAt + 2);
  const int announced = messageLength - static_cast<int>(kMessageHeaderLength);
  // A message that announces more than its packet carries is cut to what is there; the walk over
  // the parameter lengths then decides whether anything is stored.
  const std::size_t present = packet.size() - 1 - kParametersAt;
  const std::size_t length = announced <= 0 ? 0 : std::min(static_cast<std::size_t>(announced), present);
  ParseIdentification(packet.subspan(kParametersAt, length));
  MoveTo(kStepIdentificationAccepted);
}

void mfi::OnEaData(std::span<const std::uint8_t> packet) {
  if (packet.size() < kEaOverhead) return;
  BuildBareAcknowledgement(packet[offset::kSequence]);
  constexpr std::size_t kEaDataAt = offset::kPayload + kEaSessionIdentifier.size();
  const std::size_t length = std::min(packet.size() - kEaOverhead, kEaDataAreaSize);
  OnEaReply(packet.subspan(kEaDataAt, length));
}

}  // namespace t6
