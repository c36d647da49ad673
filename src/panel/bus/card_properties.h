#pragma once

#include <QVariantMap>

namespace t6::panel {
class Ct6panelDlg;
}

namespace t6::panel::bus {

// The interface's properties by name, as the window holds and shows them now: the card's texts in
// UTF-8, the battery in volts (0 before the card reported it), the settings the card reported in
// this link as the window last sent them, the firmware write under way, and the card's address as
// the window was given it (empty when it searches the hidraw devices), so that a client can tell
// whether the panel's card is the one it means.
QVariantMap ReadCardProperties(const Ct6panelDlg& dialog);

}  // namespace t6::panel::bus
