#pragma once

#include <QMap>
#include <QString>

#include <optional>
#include <vector>

#include "core/card/card.h"

namespace t6::panel::bus {

// Settings by field name, as the bus carries them (a{si}); the names are the card's own, as the
// field table has them.
using FieldValues = QMap<QString, int>;

// Why a call is turned down: the bus error's name and a message a person can read.
struct Refusal {
  QString error;
  QString message;
};

// The fields by name, in the field table's terms; a name the table does not know is refused.
std::optional<Refusal> ToSettings(const FieldTable& table, const FieldValues& fields, std::vector<FieldSetting>& settings);

// Every field of every record the card reported in this link that its firmware has.
FieldValues ReportedSettings(const CardState& state);

}  // namespace t6::panel::bus
