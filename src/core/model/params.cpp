/*
 * Describes one field: its range as "min..max", and whether a firmware has it, where firmwareAbove
 * 0 means every firmware and otherwise a known number strictly above it.
 */
#include "core/model/params.h"

namespace t6 {

std::string RangeText(const FieldInfo& field) { return std::to_string(field.min) + ".." + std::to_string(field.max); }

bool FirmwareHas(const FieldInfo& field, std::optional<int> firmwareNumber) {
  return field.firmwareAbove == 0 || (firmwareNumber && *firmwareNumber > field.firmwareAbove);
}

}  // namespace t6
