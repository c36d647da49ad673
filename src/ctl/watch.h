#pragma once

namespace t6::ctl {

class CardAccess;

// Prints one line per change of the card (a setting, the battery, the connection, a firmware
// write's progress) until interrupted: "FIELD=VALUE" lines, or JSON Lines with `json`. Through the
// panel every change shows, whoever made it; on a card of its own the program holding the lock
// is the only one that changes it, so the settings show once and the battery as it is reported.
// Returns the exit status once the card or the panel is gone.
int Watch(CardAccess& card, bool json);

}  // namespace t6::ctl
