/*
 * Routes each EA command by its opcode either to the firmware write or to the settings, and copies
 * the settings as they stand back into the starting configuration.
 */
#include "sim/card_store.h"

#include <utility>

namespace t6::sim {

// settings_ reads config_, which is declared before it and so already holds the moved
// configuration.
CardStore::CardStore(CardConfig config) : config_(std::move(config)), settings_(config_) {}

CommandAnswer CardStore::Handle(std::span<const std::uint8_t> command, CardFaults& faults) {
  if (FirmwareWrite::Handles(command[0])) return firmware_.Handle(command, faults);
  return settings_.Handle(command, faults);
}

CardConfig CardStore::KeptConfig() const {
  CardConfig config = config_;
  config.reverb = settings_.Reverb();
  config.advanced = settings_.Advanced();
  config.texiao = settings_.Texiao();
  config.mixOn = settings_.MixOn();
  config.chargeOn = settings_.ChargeOn();
  return config;
}

}  // namespace t6::sim
