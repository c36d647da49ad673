#pragma once

#include <string>

#include "core/card/card_outcome.h"
#include "core/card/card_state.h"

namespace t6 {

// How a command ended, in one English sentence: the bus sends it as its error's message, and
// t6ctl says it after "t6ctl: " where it has no words of its own. Empty for a command done. The
// card's texts in it (its firmware version, the engine's words) are as the card gave them, for a
// front to show as it shows every text from outside. `state` is the card's when the command ended;
// a time-out is told against the Card's default patience.
std::string OutcomeText(const CardOutcome& outcome, const CardState& state);

// The card's answer to the end of a write that came before the image was sent, with what it
// answered: a confirmation, or the status it gave (kAnsweredEarly).
std::string EarlyAnswerText(const CardOutcome& outcome);

}  // namespace t6
