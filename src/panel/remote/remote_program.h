#pragma once

#include <QString>

#include <optional>

namespace t6::panel {

// The remote's program: T6PANEL_REMOTE when set, else the t6remote beside the panel's own program
// (a build tree), else the installed one.
QString RemoteProgramPath();

// The address the remote listens on: T6PANEL_REMOTE_ADDRESS when set, else the computer's address
// on the local network; none when the computer is on no network a phone could reach.
std::optional<QString> RemoteListenAddress();

}  // namespace t6::panel
