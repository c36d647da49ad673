#pragma once

#include <cstdint>
#include <span>

#include "sim/card_command.h"
#include "sim/card_config.h"
#include "sim/card_faults.h"
#include "sim/card_firmware.h"
#include "sim/card_settings.h"

namespace t6::sim {

// What the card keeps whichever host talks to it: its configuration, its settings and the
// effects it played, and its firmware. The card's link (a VirtualCard) answers its EA commands
// from here.
class CardStore {
 public:
  explicit CardStore(CardConfig config);

  // `command` holds at least its opcode.
  CommandAnswer Handle(std::span<const std::uint8_t> command, CardFaults& faults);

  const CardConfig& Config() const { return config_; }
  const CardSettings& Settings() const { return settings_; }
  const FirmwareWrite& Firmware() const { return firmware_; }
  // The configuration with the settings as they are now, for a card that starts again with them.
  CardConfig KeptConfig() const;

 private:
  CardConfig config_;
  CardSettings settings_;
  FirmwareWrite firmware_;
};

}  // namespace t6::sim
