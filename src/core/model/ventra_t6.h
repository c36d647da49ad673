#pragma once

#include "core/model/field_table.h"

namespace t6 {

// Firmware above this version number answers the parameter request in format 2, which carries
// the reverb record; older firmware has no reverb settings.
inline constexpr int kVersionReplyFormat2 = 100;

// The Oroval Ventra t6's fields: its reverb, settings and effect records.
const FieldTable& VentraT6Table();

}  // namespace t6
