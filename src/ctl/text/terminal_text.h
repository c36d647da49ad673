#pragma once

#include <string>
#include <string_view>

#include "core/base/visible_text.h"

namespace t6::ctl {

// Every text from outside that t6ctl puts on a terminal (the card's, the version service's, a
// file's name) goes through here, under the rule the window shares (core/base/visible_text.h):
// controls and bytes that are not UTF-8 as \xNN, bidirectional controls as \uNNNN, so that no
// such text can move the cursor, clear the screen, retitle the window, redraw a question or
// show itself reordered.
inline std::string TerminalText(std::string_view text) { return VisibleText(text); }

}  // namespace t6::ctl
