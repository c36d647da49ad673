#include <algorithm>
#include <array>

#include "core/device/format_text.h"
#include "core/device/opcodes.h"
#include "core/device/reply_bytes.h"
#include "core/link/mfi.h"
#include "core/model/ventra_t6.h"

namespace t6 {

namespace {

const char* RejectionText(RecordKind kind) {
  switch (kind) {
    case RecordKind::kReverb:
      return "收到的参数错误（%d）";
    case RecordKind::kAdvanced:
      return "收到的高级设置错误（%d）";
    case RecordKind::kTexiao:
      return "收到的特效错误（%d）";
  }
  return "";
}

}  // namespace

void mfi::OnEaReply(std::span<const std::uint8_t> reply) {
  switch (ReplyByte(reply, 0)) {
    case opcode::kBatteryReport:
      OnBattery(reply);
      break;
    case opcode::kReverbReply:
    case opcode::kParametersReply:
      OnParameters(reply);
      break;
    case opcode::ReplyTo(opcode::kGetCpSerial):
      OnCpSerial(reply);
      break;
    case opcode::ReplyTo(opcode::kUpdateStart):
      OnUpdateStarted(reply);
      break;
    case opcode::ReplyTo(opcode::kUpdateErase):
      OnUpdateErased(reply);
      break;
    case opcode::ReplyTo(opcode::kUpdateBlock):
      OnBlockWritten(reply);
      break;
    case opcode::ReplyTo(opcode::kUpdateOver):
      OnUpdateOver(reply);
      break;
    default:
      break;
  }
}

void mfi::OnCpSerial(std::span<const std::uint8_t> reply) {
  const auto text = ReplyPart(reply, 1, kCpSerialMaxLength);
  cpSerial_.assign(text.begin(), std::find(text.begin(), text.end(), std::uint8_t{0}));
  MoveTo(kStepGetPara);
  Notify(EV_SERIAL, 1);
}

// The card counts in hundredths of a volt; its host is told the count as it came.
void mfi::OnBattery(std::span<const std::uint8_t> reply) {
  const int centivolts = ReplyByte(reply, 1) | ReplyByte(reply, 2) << 8;
  Notify(EV_BATTERY, centivolts);
}

void mfi::OnParameters(std::span<const std::uint8_t> reply) {
  paramsReceived_ = true;
  if (!TakeParameterParts(reply)) return;
  if (currentStep_ == kStepGetPara) currentStep_ = kStepIdle;
  Notify(EV_RECORDS, 1);
}

// 0x82 holds a reverb record alone. 0x83 leads with the part lengths: in format 2 those of the
// reverb, settings and effects parts, in format 1 those of the settings and effects parts only.
// The format is the one this engine asked for, not a field of the reply.
bool mfi::TakeParameterParts(std::span<const std::uint8_t> reply) {
  if (ReplyByte(reply, 0) == opcode::kReverbReply) {
    return TakeRecord(RecordKind::kReverb, ReplyPart(reply, 1, sizeof(ReverbParams)));
  }
  static constexpr RecordKind kParts[] = {RecordKind::kReverb, RecordKind::kAdvanced, RecordKind::kTexiao};
  const auto parts = FirmwareVersionAbove(kVersionReplyFormat2) ? std::span(kParts) : std::span(kParts).subspan(1);
  std::size_t at = 1 + parts.size();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t length = ReplyByte(reply, 1 + i);
    if (!TakeRecord(parts[i], ReplyPart(reply, at, length))) return false;
    at += length;
  }
  return true;
}

// Checks one received part and keeps it; a record out of range is reported and never kept.
bool mfi::TakeRecord(RecordKind kind, std::span<const std::uint8_t> part) {
  const std::span<std::uint8_t> kept = ReceivedBytes(kind);
  std::array<std::uint8_t, sizeof(AdvancedParams)> candidate{};  // the longest record
  std::copy_n(part.begin(), std::min(part.size(), kept.size()), candidate.begin());
  const auto record = std::span(candidate).first(kept.size());
  const int code = VentraT6Table().Validate(kind, record, LowestCheckCode(kind));
  if (code == 0) {
    std::copy(record.begin(), record.end(), kept.begin());
    recordsInLink_[static_cast<std::size_t>(kind)] = true;
    return true;
  }
  currentStep_ = kStepIdle;
  if (listener_ != nullptr) listener_->OnRecordRejected(kind, FormatText(RejectionText(kind), code));
  return false;
}

std::span<std::uint8_t> mfi::ReceivedBytes(RecordKind kind) {
  switch (kind) {
    case RecordKind::kReverb:
      return RecordBytes(received_.reverb);
    case RecordKind::kAdvanced:
      return RecordBytes(received_.advanced);
    case RecordKind::kTexiao:
      return RecordBytes(received_.texiao);
  }
  return {};
}

void mfi::Fail(std::string text) {
  if (listener_ != nullptr) listener_->OnEngineError(text);
}

}  // namespace t6
