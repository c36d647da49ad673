#include "panel/app/hidden_start.h"

#include "panel/window/ct6panel_dlg.h"

namespace t6::panel {

void ShowAtStart(Ct6panelDlg& dialog, bool hidden, bool trayAvailable, TraceSink& trace) {
  if (hidden && trayAvailable) {
    dialog.HideToTray();
    return;
  }
  if (hidden) trace.WriteLine("no tray on the desktop: the window is shown although --hidden was given");
  dialog.show();
}

}  // namespace t6::panel
