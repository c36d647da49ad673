#pragma once

#include "core/base/trace_sink.h"

namespace t6::panel {

class Ct6panelDlg;

// The window at the program's start: shown or, asked for `hidden` on a desktop with a tray, only
// its tray icon, as after closing it. Without a tray it is shown all the same, since a hidden
// window without a tray icon could never be brought back.
void ShowAtStart(Ct6panelDlg& dialog, bool hidden, bool trayAvailable, TraceSink& trace);

}  // namespace t6::panel
