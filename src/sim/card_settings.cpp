/*
 * Simulates the card's settings commands. It checks each set command's length and field ranges
 * before storing it, tracks the mix and charge switches and the played effects, and builds the
 * serial and parameter replies. Handle dispatches on the opcode. A CommandAnswer with an empty
 * reply means a bare acknowledgement, and a violation text reports what the host got wrong.
 * Parameter replies are shaped by the configured ParameterReply and may have one byte altered by
 * the recordOutOfRange fault, which never touches the stored records.
 */
#include "sim/card_settings.h"

#include <algorithm>
#include <array>

#include "core/device/firmware_version.h"
#include "core/device/opcodes.h"
#include "core/model/ventra_t6.h"
#include "sim/host_report_checks.h"

namespace t6::sim {

namespace {

constexpr int kEffectCount = 36;
constexpr std::uint8_t kFormatWithoutReverb = 1;
constexpr std::uint8_t kFormatWithReverb = 2;
// These are the only two spellings a switch accepts: off is two zero bytes, and on is 01 then FF.
constexpr std::array<std::uint8_t, 2> kSwitchOff{0x00, 0x00};
constexpr std::array<std::uint8_t, 2> kSwitchOn{0x01, 0xFF};

bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  // The four-iterator form also compares lengths, so a one-byte argument never matches.
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

std::string Spelled(std::span<const std::uint8_t> bytes) {
  std::string text;
  // Joins the bytes' Hex texts with single spaces and no leading space.
  for (const std::uint8_t b : bytes) text += (text.empty() ? "" : " ") + Hex(b);
  return text;
}

std::string LengthText(std::size_t got, std::size_t expected) {
  return std::to_string(got) + " argument bytes, expected " + std::to_string(expected);
}

CommandAnswer SetRecord(RecordKind kind, std::span<const std::uint8_t> arguments, std::span<std::uint8_t> stored) {
  // The arguments must fill the stored record exactly. A wrong length or an out-of-range field
  // stores nothing and is answered with a violation and a bare acknowledgement.
  if (arguments.size() != stored.size()) {
    return Violation(std::string(RecordName(kind)) + " record of " + LengthText(arguments.size(), stored.size()));
  }
  if (auto problem = FieldOutOfRange(kind, arguments)) return Violation(*problem);
  std::copy(arguments.begin(), arguments.end(), stored.begin());
  return {};
}

// One record of a parameter reply, as the card keeps it.
struct ReplyPart {
  RecordKind kind;
  std::span<const std::uint8_t> bytes;
};

void AppendPart(std::vector<std::uint8_t>& reply, const ReplyPart& part, CardFaults::RecordValue& fault) {
  const std::size_t at = reply.size();
  reply.insert(reply.end(), part.bytes.begin(), part.bytes.end());
  // A byte index past this part, or a different record, leaves the fault armed. The fault changes
  // only the reply's copy, never the stored record.
  if (fault.record == part.kind && fault.byte < part.bytes.size() && Strike(fault.times)) {
    reply[at + fault.byte] = fault.value;
  }
}

// 0x83: the length of each part, then the parts.
std::vector<std::uint8_t> PartsReply(std::span<const ReplyPart> parts, CardFaults::RecordValue& fault) {
  std::vector<std::uint8_t> reply{opcode::kParametersReply};
  // The layout is the opcode, one length byte per part, then the parts; two parts of n and m bytes
  // make 1 + 2 + n + m bytes.
  for (const ReplyPart& part : parts) reply.push_back(static_cast<std::uint8_t>(part.bytes.size()));
  for (const ReplyPart& part : parts) AppendPart(reply, part, fault);
  return reply;
}

}  // namespace

const char* RecordName(RecordKind kind) {
  switch (kind) {
    case RecordKind::kReverb:
      return "reverb";
    case RecordKind::kAdvanced:
      return "advanced";
    case RecordKind::kTexiao:
      return "texiao";
  }
  // Reached only for a value outside the three named kinds.
  return "";
}

std::optional<std::string> FieldOutOfRange(RecordKind kind, std::span<const std::uint8_t> bytes) {
  for (const FieldInfo& field : VentraT6Table().InRecord(kind)) {
    // Fields past the given bytes are skipped, so a shorter record is checked only as far as it
    // reaches.
    if (field.byte >= bytes.size()) continue;
    const std::uint8_t value = bytes[field.byte];
    if (value < field.min || value > field.max) {
      return std::string(RecordName(kind)) + " field " + std::string(field.name) + " " + std::to_string(value) +
             " outside " + std::to_string(field.min) + ".." + std::to_string(field.max);
    }
  }
  return std::nullopt;
}

CardSettings::CardSettings(const CardConfig& config)
    : advancedLength_(VentraT6Table().KnownLength(RecordKind::kAdvanced,
                                                  FirmwareVersionNumber(config.identity[kFirmwareVersionText]))),
      cpSerial_(config.cpSerial),
      parameterReply_(config.parameterReply),
      reverb_(config.reverb),
      advanced_(config.advanced),
      texiao_(config.texiao),
      mixOn_(config.mixOn),
      chargeOn_(config.chargeOn) {}

CommandAnswer CardSettings::Handle(std::span<const std::uint8_t> command, CardFaults& faults) {
  const auto arguments = command.subspan(1);
  switch (command[0]) {
    case opcode::kSetPara:
      return SetRecord(RecordKind::kReverb, arguments, RecordBytes(reverb_));
    case opcode::kSetAdvanced:
      // KnownAdvanced sets the length that an advanced set must match.
      return SetRecord(RecordKind::kAdvanced, arguments, KnownAdvanced());
    case opcode::kSetTexiao:
      return SetRecord(RecordKind::kTexiao, arguments, RecordBytes(texiao_));
    case opcode::kSetMix:
      return SetSwitch("mix", arguments, mixOn_);
    case opcode::kSetCharge:
      return SetSwitch("charge", arguments, chargeOn_);
    case opcode::kTryListen:
      return PlayEffect(arguments);
    case opcode::kGetCpSerial:
      return CpSerial(arguments);
    case opcode::kGetPara:
      return Parameters(arguments, faults.recordOutOfRange);
    default:
      // There is no reply, so an unknown command is still answered with a bare acknowledgement.
      return Violation("unknown EA command " + Hex(command[0]));
  }
}

CommandAnswer CardSettings::SetSwitch(const char* name, std::span<const std::uint8_t> arguments, bool& on) {
  if (SameBytes(arguments, kSwitchOff) || SameBytes(arguments, kSwitchOn)) {
    // Only a valid spelling changes the switch, and on is true just for 01 FF.
    on = SameBytes(arguments, kSwitchOn);
    return {};
  }
  return Violation(std::string(name) + " switch spelled \"" + Spelled(arguments) + "\", expected 00 00 or 01 FF");
}

CommandAnswer CardSettings::PlayEffect(std::span<const std::uint8_t> arguments) {
  if (arguments.size() != 1) return Violation("effect to play with " + LengthText(arguments.size(), 1));
  if (arguments[0] < 1 || arguments[0] > kEffectCount) {
    return Violation("effect " + std::to_string(arguments[0]) + " outside 1.." + std::to_string(kEffectCount));
  }
  // Effects are only recorded, in the order they were played.
  playedEffects_.push_back(arguments[0]);
  return {};
}

// Shorter than its room, the serial ends in a zero byte so the host knows where.
CommandAnswer CardSettings::CpSerial(std::span<const std::uint8_t> arguments) const {
  if (!arguments.empty()) return Violation("getCpSerail with " + LengthText(arguments.size(), 0));
  std::vector<std::uint8_t> reply{opcode::ReplyTo(opcode::kGetCpSerial)};
  reply.insert(reply.end(), cpSerial_.begin(), cpSerial_.end());
  // A serial that fills kCpSerialMaxLength goes without the zero byte; a 12-byte serial gives the
  // opcode, 12 bytes, then 0.
  if (cpSerial_.size() < kCpSerialMaxLength) reply.push_back(0);
  return {reply, {}};
}

CommandAnswer CardSettings::Parameters(std::span<const std::uint8_t> arguments, CardFaults::RecordValue& fault) const {
  if (arguments.size() != 1) return Violation("getpara with " + LengthText(arguments.size(), 1));
  const std::uint8_t format = arguments[0];
  if (format != kFormatWithoutReverb && format != kFormatWithReverb) {
    return Violation("getpara format " + std::to_string(format) + ", expected 1 or 2");
  }
  const ReplyPart reverb{RecordKind::kReverb, RecordBytes(reverb_)};
  // ReverbOnly ignores the format and answers with a different opcode and the reverb bytes, with
  // no length byte before them.
  if (parameterReply_ == ParameterReply::ReverbOnly) {
    std::vector<std::uint8_t> reply{opcode::kReverbReply};
    AppendPart(reply, reverb, fault);
    return {reply, {}};
  }
  const ReplyPart parts[] = {
      reverb, {RecordKind::kAdvanced, KnownAdvanced()}, {RecordKind::kTexiao, RecordBytes(texiao_)}};
  // Reverb is sent only when the host asks for format 2 and the card answers as asked. Format1
  // mode, or a request for format 1, drops the first part.
  const bool withReverb = format == kFormatWithReverb && parameterReply_ == ParameterReply::Asked;
  const auto sent = withReverb ? std::span(parts) : std::span(parts).subspan(1);
  // Without the reverb part, a reverb fault finds nothing to strike and stays armed.
  return {PartsReply(sent, fault), {}};
}

}  // namespace t6::sim
