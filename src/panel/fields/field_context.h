#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "core/base/trace_sink.h"
#include "core/card/card.h"
#include "panel/card/panel_card.h"

class QObject;

namespace t6::panel {

// What every widget bound to fields works with: the card, and the trace its sends are written to.
struct FieldContext {
  PanelCard& card;
  TraceSink& trace;
};

// Whether `changes` moved the value of `field`. A field is its record and byte, whichever table
// named it.
bool Moves(const CardChanges& changes, const FieldInfo& field);

// The value a widget shows of `field`: the card's, or the one its sets still on their way will
// leave, so that the echo of an older value never moves a control back under the user's hand.
// None while the card has not sent the record in this link: the widget then keeps what it shows
// (a card that went leaves its last values, greyed).
std::optional<int> ShownValue(PanelCard& card, const FieldInfo& field);

// The user's values, all of one record, go to the card as one set, which writes that record only
// where a value changes. Nothing is sent for values the card will hold anyway, nor before the card
// sent the record: its other values are not known. Once the set has ended, `show` runs unless
// `widget` has gone, for the widget to show what the card then holds.
void SendToCard(const FieldContext& context, std::vector<FieldSetting> settings, QObject& widget,
                std::function<void()> show);

}  // namespace t6::panel
