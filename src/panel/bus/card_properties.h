#pragma once

#include <QVariantMap>

namespace t6::panel {
class Ct6panelDlg;
}

namespace t6::panel::bus {

// The interface's properties by name, as the window holds and shows them now: the card's texts in
// UTF-8, the battery in volts (0 before the card reported it), the settings the card reported in
// this link as the window last sent them, and the firmware write under way.
QVariantMap ReadCardProperties(const Ct6panelDlg& dialog);

}  // namespace t6::panel::bus
