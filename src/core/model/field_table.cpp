/*
 * Answers questions asked of a FieldTable by walking each record's fields in byte order: a field
 * by name, how many bytes of a record a firmware knows, and the first out-of-range field of a
 * record's bytes.
 */
#include "core/model/field_table.h"

#include <algorithm>

namespace t6 {

const FieldInfo* FieldTable::Find(std::string_view name) const {
  for (const RecordKind kind : records_) {
    for (const FieldInfo& field : InRecord(kind)) {
      // Card name and alias are matched exactly; the first field in record order wins.
      if (field.name == name || field.alias == name) return &field;
    }
  }
  return nullptr;
}

std::size_t FieldTable::KnownLength(RecordKind kind, std::optional<int> firmwareNumber) const {
  std::size_t length = 0;
  for (const FieldInfo& field : InRecord(kind)) {
    // For the t6 settings record, firmware without the four newest fields stops at guobiao (byte
    // 17), giving 18.
    if (FirmwareHas(field, firmwareNumber)) length = std::max<std::size_t>(length, field.byte + 1u);
  }
  return length;
}

int FieldTable::Validate(RecordKind kind, std::span<const std::uint8_t> bytes, int lowestCode) const {
  int failed = 0;
  for (const FieldInfo& field : InRecord(kind)) {
    // Bytes a short record lacks are not checked, so it is not faulted for them.
    if (field.checkCode < lowestCode || field.byte >= bytes.size()) continue;
    const std::uint8_t value = bytes[field.byte];
    // The first failure in code order is the one with the highest (least negative) code.
    if ((value < field.min || value > field.max) && (failed == 0 || field.checkCode > failed)) failed = field.checkCode;
  }
  // With -3 and -20 both out of range, -3 is returned.
  return failed;
}

}  // namespace t6
