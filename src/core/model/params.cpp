#include "core/model/params.h"

#include "core/model/ventra_t6.h"

namespace t6 {

std::string RangeText(const FieldInfo& field) { return std::to_string(field.min) + ".." + std::to_string(field.max); }

bool FirmwareHas(const FieldInfo& field, std::optional<int> firmwareNumber) {
  return field.firmwareAbove == 0 || (firmwareNumber && *firmwareNumber > field.firmwareAbove);
}

std::span<const FieldInfo> RecordFields(RecordKind kind) { return VentraT6Table().InRecord(kind); }
const FieldInfo* FindField(std::string_view name) { return VentraT6Table().Find(name); }

}  // namespace t6
