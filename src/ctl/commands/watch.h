#pragma once

#include <functional>
#include <memory>

namespace t6::ctl {

class CardAccess;
struct Job;

// Prints the card as it is, then one line per change of the card (a setting, the battery, the
// connection, a firmware write's progress) until interrupted: "FIELD=VALUE" lines, or JSON Lines
// with `json`; a value reported again unchanged prints nothing, even across the card's going.
// Through the panel every change shows, whoever made it, and the watch goes on while the card
// comes and goes; on a card of its own the program holding the lock is the only one that changes
// it. Returns the exit status once the card or the panel is gone.
int Watch(CardAccess& card, const Job& job);

// The card held here again once it is back, up and reporting; null to stop with `status`.
using CardOpener = std::function<std::unique_ptr<CardAccess>(int& status)>;

// watch --follow on a card held here: after the card goes, waits for it to come back and goes on.
int WatchFollowing(CardAccess& first, const Job& job, const CardOpener& reopen);

}  // namespace t6::ctl
