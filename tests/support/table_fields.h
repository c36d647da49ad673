#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/card/card_state.h"

namespace t6::test {

// The card names of the table's fields in record order, as t6ctl lists them.
inline std::vector<std::string> TableFieldNames() {
  std::vector<std::string> names;
  for (const RecordKind kind : DefaultTable().Records()) {
    for (const FieldInfo& field : DefaultTable().InRecord(kind)) names.emplace_back(field.name);
  }
  return names;
}

// How many fields firmware numbered `firmware` knows (104 for 1.0.4, the virtual card's own): as
// many as t6ctl shows of a card with it that reported every record.
inline std::size_t FieldsKnownTo(int firmware) {
  std::size_t known = 0;
  for (const RecordKind kind : DefaultTable().Records()) {
    for (const FieldInfo& field : DefaultTable().InRecord(kind)) known += FirmwareHas(field, firmware) ? 1 : 0;
  }
  return known;
}

// Lines of text, one a line.
inline std::size_t LineCount(const std::string& text) {
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

}  // namespace t6::test
