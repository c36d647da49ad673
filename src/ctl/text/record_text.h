#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/card/card_state.h"
#include "core/model/params.h"

namespace t6::ctl {

using t6::CardRecords;
using t6::RecordSet;

// What a user calls the record: "reverb settings", "settings", "effect settings".
std::string_view RecordTitle(RecordKind kind);

struct FieldRef {
  RecordKind kind;
  const FieldInfo* field;
};

// A field by its card name or its English alias, of the fields t6ctl checks names against before
// it reaches the card (DefaultTable).
std::optional<FieldRef> FindField(std::string_view name);

// Every field of every record, in record order.
std::vector<FieldRef> AllFields();

// The firmware version number that the card's firmware must be above for the field; 0 for any.
int FirmwareAbove(const FieldRef& target);
// "1.0.4" for 103: the first version above the number.
std::string FirmwareAboveText(int number);

std::string_view ShownName(const FieldInfo& field, bool english);
// The range as the window reads it: "-4..+4" for the pitch.
std::string ShownRangeText(const FieldInfo& field);

// What a field takes besides its numbers, for a user: "on, off" or "chat, singing, mc, other";
// empty for numbers alone.
std::string ValueNamesText(const FieldInfo& field);

// One change of a field on the command line: a value checked against the field's range, or a
// step or a flip that the card's value is needed for.
struct Assignment {
  enum class Change { kTo, kBy, kFlip };
  FieldRef target;
  std::uint8_t value = 0;  // kTo
  Change change = Change::kTo;
  int step = 0;       // kBy: how far, up or down
  std::string typed = {};  // the name as the user gave it
};

// Parses "FIELD=VALUE", "FIELD+=N" or "FIELD-=N"; on failure returns nothing and says why.
std::optional<Assignment> ParseAssignment(std::string_view text, std::string& error);
// A switch to flip, for toggle.
std::optional<Assignment> ParseFlip(std::string_view name, std::string& error);
// Whether `next` names a field already among `assignments`, by its name or its alias.
bool NamedTwice(const std::vector<Assignment>& assignments, const Assignment& next);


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
