#pragma once

#include <string>
#include <vector>

namespace t6 {

// The user's base folders as the XDG base directory rules give them: the variable when it holds
// an absolute path (a relative one is ignored, as those rules ask), else its default under $HOME.
// Empty when neither is set: there is then no folder of the user's to use.
std::string XdgConfigHome();  // $XDG_CONFIG_HOME, ~/.config
std::string XdgCacheHome();   // $XDG_CACHE_HOME, ~/.cache
std::string XdgStateHome();   // $XDG_STATE_HOME, ~/.local/state
std::string XdgDataHome();    // $XDG_DATA_HOME, ~/.local/share

// The data folders after XdgDataHome, most important first: $XDG_DATA_DIRS's absolute entries,
// /usr/local/share and /usr/share when it has none.
std::vector<std::string> XdgDataDirs();

}  // namespace t6
