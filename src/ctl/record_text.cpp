/*
 * Resolves field names and FIELD=VALUE text into references to the field tables, and prints chosen
 * values back as text. FindField and AllFields walk kRecordKinds and each kind's RecordFields in
 * order, handing out pointers into those tables. ParseAssignment resolves a name through FindField
 * and checks its number against the field's range. Selected, FormatLines and FormatJson then pick
 * and print FieldValue lists under card names or aliases.
 */
#include "ctl/record_text.h"

#include <algorithm>
#include <charconv>

namespace t6::ctl {


std::string RangeText(const FieldInfo& field) {
  return std::to_string(field.min) + ".." + std::to_string(field.max);
}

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
  for (const RecordKind kind : kRecordKinds) {
    for (const FieldInfo& field : RecordFields(kind)) {
      // The first match in record order wins, whether by name or alias. A name shared by two
      // fields therefore always resolves to the earlier one.
      if (field.name == name || field.alias == name) return FieldRef{kind, &field};
    }
  }
  return std::nullopt;
}

std::vector<FieldRef> AllFields() {
  std::vector<FieldRef> fields;
  for (const RecordKind kind : kRecordKinds) {
    for (const FieldInfo& field : RecordFields(kind)) fields.push_back({kind, &field});
  }
  return fields;
}

int FirmwareAbove(const FieldRef& target) { return target.field->firmwareAbove; }

std::string FirmwareAboveText(int number) {
  // For example, 103 gives "104" and so "1.0.4". A result that is not three digits, such as 9
  // giving "10", is returned without dots.
  const std::string digits = std::to_string(number + 1);
  return digits.size() == 3 ? std::string{digits[0], '.', digits[1], '.', digits[2]} : digits;
}

std::optional<Assignment> ParseAssignment(std::string_view text, std::string& error) {
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) {
    error = "expected FIELD=VALUE, got '" + std::string(text) + "'";
    return std::nullopt;
  }
  const std::string_view name = text.substr(0, equals);
  const std::string_view value = text.substr(equals + 1);
  const auto target = FindField(name);
  if (!target) {
    error = "unknown field '" + std::string(name) + "' (t6ctl fields lists them)";
    return std::nullopt;
  }
  unsigned number = 0;
  // Parsing into an unsigned refuses a sign, so "-1" and "+1" both fail here.
  const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), number);
  const FieldInfo& field = *target->field;
  // An empty value, trailing text such as "12x", a number too big for unsigned, or one outside
  // field.min..field.max each give the range message.
  if (value.empty() || problem != std::errc{} || end != value.data() + value.size() || number < field.min ||
      number > field.max) {
    error = "bad value '" + std::string(value) + "' for " + std::string(name) + ": the range is " +
            RangeText(field);
    return std::nullopt;
  }
  // The range check above keeps `number` within the field's bounds before it is narrowed.
  return Assignment{*target, static_cast<std::uint8_t>(number)};
}

std::vector<FieldValue> Selected(const std::vector<FieldValue>& values, const std::vector<FieldRef>& wanted) {
  std::vector<FieldValue> selected;
  for (const FieldRef& target : wanted) {
    // Output follows the order of `wanted`, matching on FieldInfo pointers. A field listed twice
    // in `wanted` is printed twice.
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
    // The separator goes before every value except the first, because the text is just "{" until
    // one value is written.
    if (text.size() > 1) text.append(", ");
    text.append("\"").append(ShownName(*value.field, english)).append("\": ").append(std::to_string(value.value));
  }
  return text + "}\n";
}

}  // namespace t6::ctl
