/*
 * Checks parameter records against the VentraT6 field table and keeps the accepted ones in toSend_
 * (or in the mix, charge and effect bytes), then moves the step machine to the matching step. The
 * Build methods read those stored values back and pack them as EA commands: the opcode byte, then
 * its arguments. So each Set must store its value before the matching Build runs. The card's
 * firmware version decides which reply format BuildGetPara asks for and how many settings bytes
 * BuildSetAdvanced sends.
 */
#include <algorithm>
#include <array>
#include <string>

#include "core/device/firmware_version.h"
#include "core/device/opcodes.h"
#include "core/link/mfi.h"
#include "core/model/ventra_t6.h"

namespace t6 {

namespace {

// Lower than every check code in params.cpp's tables (the lowest there is -22), so as a limit it
// leaves no field's check out.
constexpr int kLowestCode = -99;
// Matches the 1 to 36 range of the texiaoIdx fields.
constexpr int kEffectCount = 36;

// On and off as the card's switch commands spell them.
constexpr std::uint8_t kSwitchOn[] = {0x01, 0xFF};
constexpr std::uint8_t kSwitchOff[] = {0x00, 0x00};

}  // namespace

int mfi::ValidateReverb(const ReverbParams& params) {
  return VentraT6Table().Validate(RecordKind::kReverb, RecordBytes(params), kLowestCode);
}

// Returns 0 when every checked field is in range, else a failing field's check code. Fields the
// card's firmware lacks are left out through LowestCheckCode.
int mfi::ValidateAdvanced(const AdvancedParams& params) const {
  return VentraT6Table().Validate(RecordKind::kAdvanced, RecordBytes(params), LowestCheckCode(RecordKind::kAdvanced));
}

// Older firmware knows no settings bytes behind `guobiao`, so the checks of the fields it lacks
// (the lowest codes, -19 to -22) do not count there.
int mfi::LowestCheckCode(RecordKind kind) const {
  if (kind != RecordKind::kAdvanced) return kLowestCode;
  const auto firmware = FirmwareVersionNumber(identity_.firmwareVersion());
  // Starts at 0 and keeps the smallest code among the fields the firmware has. For example, with
  // every field through guobiao present, the minimum is eqTone's -18, so codes -19 to -22 fall
  // below the limit.
  int lowest = 0;
  for (const FieldInfo& field : VentraT6Table().InRecord(kind)) {
    if (FirmwareHas(field, firmware)) lowest = std::min(lowest, field.checkCode);
  }
  return lowest;
}

int mfi::ValidateTexiao(const TexiaoParams& params) {
  return VentraT6Table().Validate(RecordKind::kTexiao, RecordBytes(params), kLowestCode);
}

bool mfi::FirmwareVersionAbove(int threshold) const {
  const auto number = FirmwareVersionNumber(identity_.firmwareVersion());
  // A version text that gives no number counts as not above any threshold.
  return number && *number > threshold;
}

void mfi::SetPara(const ReverbParams& params) {
  // Unlike SetAdvanced and SetTexiao, a failing record is dropped without passing its code back.
  if (ValidateReverb(params) != 0) return;
  toSend_.reverb = params;
  MoveTo(kStepSetPara);
  // The count is printed before it grows, and it grows only for accepted records.
  Trace("mfiSetPara(" + std::to_string(setParaCount_++) + ")");
}

int mfi::SetAdvanced(const AdvancedParams& params) {
  // A nonzero code goes back to the caller, and nothing is stored or moved.
  if (const int code = ValidateAdvanced(params)) return code;
  toSend_.advanced = params;
  MoveTo(kStepSetAdvanced);
  return 0;
}

int mfi::SetTexiao(const TexiaoParams& params) {
  if (const int code = ValidateTexiao(params)) return code;
  toSend_.texiao = params;
  MoveTo(kStepSetTexiao);
  return 0;
}

void mfi::SetMix(int on) {
  // Only 0 and 1 are taken; any other value changes neither the stored byte nor the step.
  if (on != 0 && on != 1) return;
  mixToSend_ = static_cast<std::uint8_t>(on);
  MoveTo(kStepSetMix);
}

void mfi::SetCharge(int on) {
  if (on != 0 && on != 1) return;
  chargeToSend_ = static_cast<std::uint8_t>(on);
  MoveTo(kStepSetCharge);
}

void mfi::TryListen(int effectIndex) {
  // Indexes outside 1 to kEffectCount are ignored without a step change.
  if (effectIndex < 1 || effectIndex > kEffectCount) return;
  effectToPlay_ = static_cast<std::uint8_t>(effectIndex);
  MoveTo(kStepTryListen);
}

void mfi::BuildEaCommand(std::uint8_t code, std::span<const std::uint8_t> arguments) {
  std::array<std::uint8_t, kMaxEaCommandLength> command{};
  // One byte must stay free for the opcode, so arguments of kMaxEaCommandLength bytes or more
  // build nothing.
  if (arguments.size() >= command.size()) return;
  command[0] = code;
  std::copy(arguments.begin(), arguments.end(), command.begin() + 1);
  // Only the opcode and its arguments are packed, not the zeroed rest of the array.
  BuildEaPacket(std::span(command).first(arguments.size() + 1));
}

void mfi::BuildGetPara() {
  // TakeParameterParts uses the same test to split the 0x83 reply, so the two must stay alike.
  const std::uint8_t format = FirmwareVersionAbove(kVersionReplyFormat2) ? 2 : 1;
  BuildEaCommand(opcode::kGetPara, std::span(&format, 1));
}

void mfi::BuildSetPara() { BuildEaCommand(opcode::kSetPara, RecordBytes(toSend_.reverb)); }

void mfi::BuildSetAdvanced() {
  const auto firmware = FirmwareVersionNumber(identity_.firmwareVersion());
  // On firmware that knows fewer settings bytes, only the known leading part of the record is
  // sent.
  const auto length = VentraT6Table().KnownLength(RecordKind::kAdvanced, firmware);
  BuildEaCommand(opcode::kSetAdvanced, RecordBytes(toSend_.advanced).first(length));
}

void mfi::BuildSetTexiao() { BuildEaCommand(opcode::kSetTexiao, RecordBytes(toSend_.texiao)); }

void mfi::BuildSetMix() { BuildEaCommand(opcode::kSetMix, mixToSend_ ? kSwitchOn : kSwitchOff); }

void mfi::BuildSetCharge() { BuildEaCommand(opcode::kSetCharge, chargeToSend_ ? kSwitchOn : kSwitchOff); }

void mfi::BuildTryListen() { BuildEaCommand(opcode::kTryListen, std::span(&effectToPlay_, 1)); }

void mfi::BuildGetCpSerial() { BuildEaCommand(opcode::kGetCpSerial, {}); }

}  // namespace t6
