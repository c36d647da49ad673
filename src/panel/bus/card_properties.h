#pragma once

#include <QStringList>
#include <QVariantMap>

#include <string>

#include "core/card/card_state.h"

namespace t6::panel::bus {

// One of the interface's properties by name, and all of them: the card's texts in UTF-8, the
// battery in volts (0 before the card reported it), the settings the card reported in this link,
// the firmware write, and `device`, the card's address as the panel was given it (empty when it
// searches the hidraw devices), so that a client can tell whether the panel's card is the one it
// means.
QVariant CardProperty(const QString& name, const CardState& state, const std::string& device);
QVariantMap CardProperties(const CardState& state, const std::string& device);

// The properties a change of the card may have moved.
QStringList PropertiesMoved(const CardChanges& changes);

}  // namespace t6::panel::bus
