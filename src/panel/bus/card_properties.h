#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <span>
#include <string>

#include "core/card/card_state.h"

namespace t6::panel::bus {

// Where the panel's card is: the address the panel was given (empty when it searches the hidraw
// devices) and the one of the card it holds (empty while it holds none), so that a client can tell
// whether the panel's card is the one it means.
struct CardAddresses {
  std::string given;
  std::string held;
};

// One property of the interface: its name, the parts of a change of the card that may move it (a
// new or lost link moves them all), and how it is read from the card's state and addresses.
struct CardProperty {
  const char* name;
  unsigned movedBy;  // CardChanges::Part bits
  QVariant (*read)(const CardState& state, const CardAddresses& addresses);
};

// Every property, in the interface file's order; Get, GetAll and PropertiesChanged all read it.
std::span<const CardProperty> CardPropertyTable();
// The property of that name; null for none.
const CardProperty* FindCardProperty(const QString& name);

// Every property by name, as GetAll answers.
QVariantMap CardProperties(const CardState& state, const CardAddresses& addresses);
// The properties a change of the card may have moved, with their values now.
QVariantMap MovedProperties(const CardChanges& changes, const CardState& state, const CardAddresses& addresses);

}  // namespace t6::panel::bus
