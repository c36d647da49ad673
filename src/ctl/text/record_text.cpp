#include "ctl/text/record_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace t6::ctl {


std::string_view ShownName(const FieldInfo& field, bool english) { return english ? field.alias : field.name; }

std::string_view RecordTitle(RecordKind kind) {
  switch (kind) {
    case RecordKind::kReverb:
      return "reverb settings";
    case RecordKind::kAdvanced:
      return "settings";
    case RecordKind::kTexiao:
      return "effect settings";
  }
  return {};
}

std::optional<FieldRef> FindField(std::string_view name) {
  const FieldInfo* field = DefaultTable().Find(name);
  if (field == nullptr) return std::nullopt;
  return FieldRef{field->record, field};
}

std::vector<FieldRef> AllFields() {
  std::vector<FieldRef> fields;
  for (const RecordKind kind : DefaultTable().Records()) {
    for (const FieldInfo& field : DefaultTable().InRecord(kind)) fields.push_back({kind, &field});
  }
  return fields;
}

int FirmwareAbove(const FieldRef& target) { return target.field->firmwareAbove; }

std::string FirmwareAboveText(int number) { return FirmwareVersionText(number + 1); }

namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& number) {
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), number);
  return !text.empty() && problem == std::errc{} && end == text.data() + text.size();
}

std::optional<int> SwitchWord(std::string_view text) {
  for (const std::string_view on : {"on", "true", "yes"}) {
    if (SameLetters(text, on)) return 1;
  }
  for (const std::string_view off : {"off", "false", "no"}) {
    if (SameLetters(text, off)) return 0;
  }
  return std::nullopt;
}

// The card's value for what the user typed: a number, a value's name, a switch's word, or for a
// field the window reads otherwise, a signed number as the window reads it.
std::optional<int> CardValue(const FieldInfo& field, std::string_view text) {
  int number = 0;
  if (field.shownOffset != 0 && (text.starts_with('+') || text.starts_with('-'))) {
    if (!ParseNumber(text.substr(text.starts_with('+') ? 1 : 0), number)) return std::nullopt;
    return number - field.shownOffset;
  }
  if (ParseNumber(text, number)) return number;
  for (std::size_t at = 0; at < field.valueNames.size(); ++at) {
    if (SameLetters(text, field.valueNames[at])) return field.min + static_cast<int>(at);
  }
  if (IsSwitch(field)) return SwitchWord(text);
  return std::nullopt;
}

std::string BadValue(std::string_view value, std::string_view name, const FieldInfo& field) {
  std::string error = "bad value '" + std::string(value) + "' for " + std::string(name) + ": the range is " + RangeText(field);
  if (field.shownOffset != 0) error += ", or " + ShownRangeText(field) + " as the window reads it";
  if (const std::string names = ValueNamesText(field); !names.empty()) error += ", or " + names;
  return error;
}

std::optional<FieldRef> KnownField(std::string_view name, std::string& error) {
  auto target = FindField(name);
  if (!target) error = "unknown field '" + std::string(name) + "' (t6ctl fields lists them)";
  return target;
}

}  // namespace

std::string ShownRangeText(const FieldInfo& field) {
  const auto signed_ = [](int value) { return (value > 0 ? "+" : "") + std::to_string(value); };
  return signed_(field.min + field.shownOffset) + ".." + signed_(field.max + field.shownOffset);
}

std::string ValueNamesText(const FieldInfo& field) {
  std::string text;
  for (const std::string_view name : field.valueNames) text += (text.empty() ? "" : ", ") + std::string(name);
  if (IsSwitch(field)) text += std::string(text.empty() ? "" : ", ") + "on, off";
  return text;
}

std::optional<Assignment> ParseAssignment(std::string_view text, std::string& error) {
  const auto equals = text.find('=');
  if (equals == std::string_view::npos || equals == 0) {
    error = "expected FIELD=VALUE, FIELD+=N or FIELD-=N, got '" + std::string(text) + "'";
    return std::nullopt;
  }
  const char sign = text[equals - 1];
  const bool relative = sign == '+' || sign == '-';
  const std::string_view name = text.substr(0, relative ? equals - 1 : equals);
  const std::string_view value = text.substr(equals + 1);
  auto target = KnownField(name, error);
  if (!target) return std::nullopt;
  const FieldInfo& field = *target->field;
  Assignment assignment{*target};
  assignment.typed = name;
  if (relative) {
    unsigned step = 0;
    if (!ParseNumber(value, step) || step > 255) {
      error = "bad step '" + std::string(value) + "' for " + std::string(name) + ": give a whole number, 0 to 255";
      return std::nullopt;
    }
    assignment.change = Assignment::Change::kBy;
    assignment.step = sign == '+' ? static_cast<int>(step) : -static_cast<int>(step);
    return assignment;
  }
  const std::optional<int> number = CardValue(field, value);
  if (!number || *number < field.min || *number > field.max) {
    error = BadValue(value, name, field);
    return std::nullopt;
  }
  assignment.value = static_cast<std::uint8_t>(*number);
  return assignment;
}

std::optional<Assignment> ParseFlip(std::string_view name, std::string& error) {
  auto target = KnownField(name, error);
  if (!target) return std::nullopt;
  if (!IsSwitch(*target->field)) {
    error = std::string(name) + " is not a switch: only a field of 0..1 can be toggled";
    return std::nullopt;
  }
  Assignment assignment{*target};
  assignment.typed = name;
  assignment.change = Assignment::Change::kFlip;
  return assignment;
}

bool NamedTwice(const std::vector<Assignment>& assignments, const Assignment& next) {
  for (const Assignment& earlier : assignments) {
    if (earlier.target.field == next.target.field) return true;
  }
  return false;
}

std::vector<FieldValue> Selected(const std::vector<FieldValue>& values, const std::vector<FieldRef>& wanted) {
  std::vector<FieldValue> selected;
  for (const FieldRef& target : wanted) {
    const auto found = std::find_if(values.begin(), values.end(), [&target](const FieldValue& value) { return value.field == target.field; });
    if (found != values.end()) selected.push_back(*found);
  }
  return selected;
}

std::string FormatLines(const std::vector<FieldValue>& values, bool english) {
  std::string text;
  for (const FieldValue& value : values) {
    text.append(ShownName(*value.field, english)).append("=").append(std::to_string(value.value)).append("\n");
  }
  return text;
}

std::string FormatJson(const std::vector<FieldValue>& values, bool english) {
  std::string text = "{";
  for (const FieldValue& value : values) {
    if (text.size() > 1) text.append(", ");
    text.append("\"").append(ShownName(*value.field, english)).append("\": ").append(std::to_string(value.value));
  }
  return text + "}\n";
}

}  // namespace t6::ctl
