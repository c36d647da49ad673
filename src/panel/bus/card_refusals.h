#pragma once

#include <QString>

#include <optional>

#include "core/card/card_outcome.h"
#include "core/card/card_state.h"
#include "panel/bus/card_fields.h"

namespace t6::panel::bus {

// The bus's error name for a refusal of the Card's; null for kNone, and for a refusal the bus's
// table lacks (answered Refused).
const QString* BusErrorName(CardRefusal refusal);

// The bus's error for how the card ended a command, in the Card's words; none when it was done.
std::optional<Refusal> BusRefusal(const CardOutcome& outcome, const CardState& state);

}  // namespace t6::panel::bus
