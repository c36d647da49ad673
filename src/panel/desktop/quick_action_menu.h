#pragma once

#include <QMenu>

#include "core/base/trace_sink.h"
#include "panel/card/panel_card.h"

namespace t6::panel {

// Adds the quick actions to `menu`: the four scenes as radio items (the card's own checked), the
// four effect buttons, and the microphone's mute (checked while muted). They follow the card for
// as long as the menu lives and are disabled while no card is there or a firmware write runs.
void AddQuickActionItems(QMenu& menu, PanelCard& card, TraceSink& trace);

}  // namespace t6::panel
