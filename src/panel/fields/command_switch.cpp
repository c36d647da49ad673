/*
 * Provides a check box that sends each click through a Card member function, with an empty done
 * callback. It shows the CardState member it points at and refreshes only when the switches
 * changed.
 */
#include "panel/fields/command_switch.h"

namespace t6::panel {

CommandSwitch::CommandSwitch(PanelCard& card, Command command, int CardState::*sent, const QString& caption,
                             QWidget* parent)
    : QCheckBox(caption, parent), sent_(sent) {
  connect(this, &QCheckBox::clicked, this, [&card, command](bool on) { (card.Get().*command)(on, {}); });
  connect(&card, &PanelCard::changed, this, &CommandSwitch::OnCardChanged);
  // Any nonzero value shows as checked.
  setChecked(card.State().*sent != 0);
}

void CommandSwitch::OnCardChanged(const CardState& state, const CardChanges& changes) {
  if (changes.Has(CardChanges::kSwitches)) setChecked(state.*sent_ != 0);
}

}  // namespace t6::panel
