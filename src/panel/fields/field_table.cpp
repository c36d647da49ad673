/*
 * Collects pointers to the fields of every record kind, in kRecordKinds order, and finds a field
 * by card name with a linear search; when two fields share a name, the first one wins.
 */
#include "panel/fields/field_table.h"

#include <algorithm>

namespace t6::panel {

FieldTable FieldTable::OfCard() {
  std::vector<const FieldInfo*> fields;
  for (const RecordKind kind : kRecordKinds) {
    for (const FieldInfo& field : RecordFields(kind)) fields.push_back(&field);
  }
  return FieldTable(std::move(fields));
}

const FieldInfo* FieldTable::Find(std::string_view name) const {
  const auto found = std::find_if(fields_.begin(), fields_.end(), [name](const FieldInfo* field) { return field->name == name; });
  return found == fields_.end() ? nullptr : *found;
}

}  // namespace t6::panel
