#pragma once

#include "core/base/trace_sink.h"

namespace t6::panel {

class PanelWindow;

// The window at the program's start: shown or, asked for `hidden` on a desktop with a tray, only
// its tray icon, as after closing it. Without a tray it is shown all the same, since a hidden
// window without a tray icon could never be brought back.
void ShowAtStart(PanelWindow& dialog, bool hidden, bool trayAvailable, TraceSink& trace);

}  // namespace t6::panel
