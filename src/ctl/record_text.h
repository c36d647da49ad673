#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/card/card_state.h"
#include "core/device/params.h"

namespace t6::ctl {

using t6::CardRecords;
using t6::kRecordKinds;
using t6::RecordSet;

// What a user calls the record: "reverb settings", "settings", "effect settings".
std::string_view RecordTitle(RecordKind kind);

struct FieldRef {
  RecordKind kind;
  const FieldInfo* field;
};

// A field by its card name or its English alias.
std::optional<FieldRef> FindField(std::string_view name);

// Every field of every record, in record order.
std::vector<FieldRef> AllFields();

// The firmware version number that the card's firmware must be above for the field; 0 for any.
int FirmwareAbove(const FieldRef& target);
// "1.0.4" for 103: the first version above the number.
std::string FirmwareAboveText(int number);

std::string_view ShownName(const FieldInfo& field, bool english);
std::string RangeText(const FieldInfo& field);

// One FIELD=VALUE of the command line, checked against the field's range.
struct Assignment {
  FieldRef target;
  std::uint8_t value;
};

// Parses "FIELD=VALUE"; on failure returns nothing and says why in `error`.
std::optional<Assignment> ParseAssignment(std::string_view text, std::string& error);


struct FieldValue {
  const FieldInfo* field;
  int value;
};


// The values of `wanted`, in that order; a field not among `values` is left out.
std::vector<FieldValue> Selected(const std::vector<FieldValue>& values, const std::vector<FieldRef>& wanted);

// One FIELD=VALUE line each, or one JSON object; `english` names the fields by their aliases.
std::string FormatLines(const std::vector<FieldValue>& values, bool english = false);
std::string FormatJson(const std::vector<FieldValue>& values, bool english = false);

}  // namespace t6::ctl
