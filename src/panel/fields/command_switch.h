#pragma once

#include <QCheckBox>

#include "core/card/card.h"
#include "panel/card/panel_card.h"

namespace t6::panel {

// A check box for a switch the card takes as a command but never reports (stereo mix, charging):
// every click is sent, and it shows what was last sent in this link.
class CommandSwitch final : public QCheckBox {
  Q_OBJECT

 public:
  using Command = void (Card::*)(bool on, CardDone done);

  CommandSwitch(PanelCard& card, Command command, int CardState::*sent, const QString& caption, QWidget* parent);

 private:
  void OnCardChanged(const CardState& state, const CardChanges& changes);

  int CardState::*sent_;
};

}  // namespace t6::panel
