#pragma once

#include <optional>

#include "core/card/card_outcome.h"

namespace t6::ctl {

// t6ctl's exit status for how the Card ended a command (an ExitStatus); none for a refusal the
// table lacks, which a command takes as the card's refusal.
std::optional<int> ExitStatusFor(CardRefusal refusal);

}  // namespace t6::ctl
