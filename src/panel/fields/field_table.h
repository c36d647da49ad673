#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "core/card/card_state.h"

namespace t6::panel {

// The fields a view binds its widgets to, found by their card names: the card's own table, or one
// handed in with fields of its own (a test's made-up field).
class FieldTable {
 public:
  explicit FieldTable(std::vector<const FieldInfo*> fields) : fields_(std::move(fields)) {}
  // Every field of the card's records.
  static FieldTable OfCard();

  // The field of that card name; null for none.
  const FieldInfo* Find(std::string_view name) const;
  std::span<const FieldInfo* const> All() const& { return fields_; }
  std::span<const FieldInfo* const> All() && = delete;  // would outlive the table

 private:
  std::vector<const FieldInfo*> fields_;
};

}  // namespace t6::panel
