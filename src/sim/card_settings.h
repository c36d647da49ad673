#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/model/params.h"
#include "sim/card_command.h"
#include "sim/card_config.h"
#include "sim/card_faults.h"

namespace t6::sim {

// The card's settings and what it tells about itself: the settings commands, getpara,
// getCpSerail and the effects it plays. Every command but the firmware write's comes here.
class CardSettings {
 public:
  explicit CardSettings(const CardConfig& config);

  // `command` holds at least its opcode.
  CommandAnswer Handle(std::span<const std::uint8_t> command, CardFaults& faults);

  const ReverbParams& Reverb() const { return reverb_; }
  // Firmware of 1.0.3 or older keeps the last four bytes as they were configured.
  const AdvancedParams& Advanced() const { return advanced_; }
  const TexiaoParams& Texiao() const { return texiao_; }
  bool MixOn() const { return mixOn_; }
  bool ChargeOn() const { return chargeOn_; }
  const std::vector<std::uint8_t>& PlayedEffects() const { return playedEffects_; }

 private:
  CommandAnswer SetSwitch(const char* name, std::span<const std::uint8_t> arguments, bool& on);
  CommandAnswer PlayEffect(std::span<const std::uint8_t> arguments);
  CommandAnswer CpSerial(std::span<const std::uint8_t> arguments) const;
  CommandAnswer Parameters(std::span<const std::uint8_t> arguments, CardFaults::RecordValue& fault) const;
  std::span<std::uint8_t> KnownAdvanced() { return RecordBytes(advanced_).first(advancedLength_); }
  std::span<const std::uint8_t> KnownAdvanced() const { return RecordBytes(advanced_).first(advancedLength_); }

  std::size_t advancedLength_;  // how much of the settings record the card's firmware knows
  std::string cpSerial_;
  ParameterReply parameterReply_;
  ReverbParams reverb_;
  AdvancedParams advanced_;
  TexiaoParams texiao_;
  bool mixOn_;
  bool chargeOn_;
  std::vector<std::uint8_t> playedEffects_;
};

// The record's name in the card's messages and the program's options: reverb, advanced, texiao.
const char* RecordName(RecordKind kind);

// The first field of `bytes` out of its range, as a violation text; `bytes` may be a record's
// first part only.
std::optional<std::string> FieldOutOfRange(RecordKind kind, std::span<const std::uint8_t> bytes);

}  // namespace t6::sim
