/*
 * Hides the window to its tray only when both asked and possible; otherwise shows it, tracing a
 * hidden request it overrode.
 */
#include "panel/app/hidden_start.h"

#include "panel/window/panel_window.h"

namespace t6::panel {

void ShowAtStart(PanelWindow& dialog, bool hidden, bool trayAvailable, TraceSink& trace) {
  if (hidden && trayAvailable) {
    dialog.HideToTray();
    return;
  }
  if (hidden) trace.WriteLine("no tray on the desktop: the window is shown although --hidden was given");
  dialog.show();
}

}  // namespace t6::panel
