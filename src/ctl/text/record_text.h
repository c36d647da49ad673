#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/card/card_state.h"
#include "core/model/field_names.h"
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

// Every field of every record, in record order.
std::vector<FieldRef> AllFields();

// The firmware version number that the card's firmware must be above for the field; 0 for any.
int FirmwareAbove(const FieldRef& target);
// "1.0.4" for 103: the first version above the number.
std::string FirmwareAboveText(int number);

// One change of a field on the command line: a value checked against the field's range, or a
// step or a flip that the card's value is needed for. The field as named carries the scale the
// value was given on; `value` is the card's.
struct Assignment {
  enum class Change { kTo, kBy, kFlip };
  NamedField target;
  std::uint8_t value = 0;  // kTo
  Change change = Change::kTo;
  int step = 0;       // kBy: how far, up or down
  std::string typed = {};  // the name as the user gave it
};

// Parses "FIELD=VALUE", "FIELD+=N" or "FIELD-=N"; on failure returns nothing and says why.
std::optional<Assignment> ParseAssignment(std::string_view text, std::string& error);
// A switch to flip, for toggle.
std::optional<Assignment> ParseFlip(std::string_view name, std::string& error);
// Whether `next` names a field already among `assignments`, by any of its names.
bool NamedTwice(const std::vector<Assignment>& assignments, const Assignment& next);

// A field get is asked for, and the name it was asked by.
struct AskedField {
  NamedField named;
  std::string typed;
};
std::optional<AskedField> ParseAskedField(std::string_view name, std::string& error);

struct FieldValue {
  const FieldInfo* field;
  int value;
};

// A value as it is printed: under a name, on that name's scale.
struct ShownValue {
  std::string name;
  int value;
};

// The card's values under the card's names, or with `english` under the aliases on the window's
// scale.
std::vector<ShownValue> ShownValues(const std::vector<FieldValue>& values, bool english);
// The value of a field asked for by name: under that name (with `english` its alias), on its scale.
ShownValue ShownAsAsked(const AskedField& asked, int cardValue, bool english);

// One NAME=VALUE line each, or one JSON object.
std::string FormatLines(const std::vector<ShownValue>& values);
std::string FormatJson(const std::vector<ShownValue>& values);
std::string FormatLines(const std::vector<FieldValue>& values, bool english = false);
std::string FormatJson(const std::vector<FieldValue>& values, bool english = false);

}  // namespace t6::ctl
