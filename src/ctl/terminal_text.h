#pragma once

#include <string>
#include <string_view>

namespace t6::ctl {

// A text from the card or the version service made safe for a terminal: every control
// character (C0, DEL, and C1 as UTF-8 encodes it) and every byte that is not part of valid
// UTF-8 becomes a visible \xNN, so no such text can move the cursor, clear the screen, retitle
// the window or redraw a question.
std::string TerminalText(std::string_view text);

}  // namespace t6::ctl
