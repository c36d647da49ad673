#pragma once

#include <QIcon>

namespace t6::panel {

// The panel's icon from the desktop's icon theme, where the package installs it at every size, so
// that the tray host and the dock draw it sharp at any size and scale; the same sizes built into
// the program stand in where the theme lacks it (a build not installed).
QIcon PanelIcon();

}  // namespace t6::panel
