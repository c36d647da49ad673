#pragma once

#include <string>
#include <string_view>

namespace t6 {

// The application id that names the panel's desktop entry, its icon and its autostart file.
inline constexpr std::string_view kPanelAppId = "io.github.oroval_ventra.t6panel";

// The desktop entry as the package installs it, kept in the program for a panel that runs from
// where it was built.
extern const std::string_view kBuiltInDesktopEntry;

// $XDG_CONFIG_HOME/autostart/<app id>.desktop; empty when the user has no configuration folder.
std::string AutostartPath();

// The panel's desktop entry: the first one installed in the user's or the system's data folders,
// else the built-in copy.
std::string PanelDesktopEntry();

// `entry` with --hidden after the program in the Exec key of its main group, so that the panel
// starts behind its tray icon; an Exec that has it already is kept.
std::string HiddenStartEntry(std::string_view entry);

// True when the file at `path` itself (a symbolic link is not ours) is a desktop entry that
// starts the panel at login: its Exec runs t6panel (perhaps through env) and the desktop was not
// told to skip it.
bool AutostartOn(const std::string& path);

// Puts HiddenStartEntry(entry) at `path` whole or not at all, making the folders on the way, when
// there is no entry; an entry there (perhaps the user's own) only loses the Hidden and
// X-GNOME-Autostart-enabled keys of its main group, keeping every other line. A symbolic link or
// anything but a regular file there is left as it is and refused.
bool TurnAutostartOn(const std::string& path, std::string_view entry, std::string& reason);

// Sets Hidden=true in the main group of the entry at `path`, keeping every other line; with
// nothing there it is off already. Anything but a regular file there is left as it is and refused.
bool TurnAutostartOff(const std::string& path, std::string& reason);

}  // namespace t6
