#pragma once

#include <optional>

#include "core/card/card.h"
#include "panel/bus/card_fields.h"

namespace t6::panel::bus {

// What a call asked for, as far as the error's message names it.
struct CallContext {
  bool flash = false;  // a firmware write: its time limit counts from the card's last block
  uint effect = 0;     // PlayEffect's argument as the caller sent it
};

// The bus's error for how the card ended a command; none when it was done.
std::optional<Refusal> BusRefusal(const CardOutcome& outcome, const CardState& state, const CallContext& call);

}  // namespace t6::panel::bus
