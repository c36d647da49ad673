/*
 * Parses field changes and field questions from the command line against DefaultTable, and prints
 * card values under the names they were asked by. ParseAssignment, ParseFlip and ParseAskedField
 * all resolve names through KnownField, so they share its errors. An Assignment comes out as one
 * of three changes: kTo with a card value, kBy with a signed step, or kFlip; the last two are left
 * for code that reads the card's value. ShownValues and ShownAsAsked turn card values into
 * ShownValue pairs, which the FormatLines and FormatJson overloads print.
 */
#include "ctl/text/record_text.h"

#include <algorithm>
#include <charconv>

namespace t6::ctl {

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

std::vector<FieldRef> AllFields() {
  std::vector<FieldRef> fields;
  // Records and their fields come in the order DefaultTable gives them.
  for (const RecordKind kind : DefaultTable().Records()) {
    for (const FieldInfo& field : DefaultTable().InRecord(kind)) fields.push_back({kind, &field});
  }
  return fields;
}

int FirmwareAbove(const FieldRef& target) { return target.field->firmwareAbove; }

// For example, 103 gives the text of version 104.
std::string FirmwareAboveText(int number) { return FirmwareVersionText(number + 1); }

namespace {

bool ParseStep(std::string_view text, unsigned& step) {
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), step);
  // Accepts only a whole number from 0 to 255, so "256", "-3" and "" all fail. The sign comes from
  // the operator, not from this text.
  return !text.empty() && problem == std::errc{} && end == text.data() + text.size() && step <= 255;
}

// Of the fields t6ctl checks names against before it reaches the card (DefaultTable).
std::optional<NamedField> KnownField(std::string_view name, std::string& error) {
  return NameField(DefaultTable(), name, error);
}

}  // namespace

std::optional<Assignment> ParseAssignment(std::string_view text, std::string& error) {
  const auto equals = text.find('=');
  // equals == 0 means no name was given, as in "=5". Refusing it here also keeps text[equals - 1]
  // from reading before the start.
  if (equals == std::string_view::npos || equals == 0) {
    error = "expected FIELD=VALUE, FIELD+=N or FIELD-=N, got '" + std::string(text) + "'";
    return std::nullopt;
  }
  // The character before '=' picks the form: "gain+=3" names "gain" with a step of +3, while
  // "gain=3" sets it.
  const char sign = text[equals - 1];
  const bool relative = sign == '+' || sign == '-';
  const std::string_view name = text.substr(0, relative ? equals - 1 : equals);
  const std::string_view value = text.substr(equals + 1);
  const std::optional<NamedField> target = KnownField(name, error);
  if (!target) return std::nullopt;
  Assignment assignment{*target};
  // `typed` keeps the name as the user gave it, so later output and messages can repeat it.
  assignment.typed = name;
  if (relative) {
    unsigned step = 0;
    if (!ParseStep(value, step)) {
      error = "bad step '" + std::string(value) + "' for " + std::string(name) + ": give a whole number, 0 to 255";
      return std::nullopt;
    }
    assignment.change = Assignment::Change::kBy;
    // "-=" gives a negative step, so "x-=4" gives -4. The step is not checked against the field's
    // range here, because that needs the card's value.
    assignment.step = sign == '+' ? static_cast<int>(step) : -static_cast<int>(step);
    return assignment;
  }
  // CardValueOf reads the value on the scale the name carries and returns the card's value. When
  // it returns nothing, TakesText says what the field accepts.
  const std::optional<std::uint8_t> cardValue = CardValueOf(*target, value);
  if (!cardValue) {
    error = "bad value '" + std::string(value) + "' for " + std::string(name) + ": " + TakesText(*target);
    return std::nullopt;
  }
  assignment.value = *cardValue;
  return assignment;
}

std::optional<Assignment> ParseFlip(std::string_view name, std::string& error) {
  const std::optional<NamedField> target = KnownField(name, error);
  if (!target) return std::nullopt;
  // Only switch fields can be flipped; the new value is worked out later from the card's value.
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
  // Compares field pointers, so one field named by its name and again by its alias counts as a
  // repeat.
  return std::any_of(assignments.begin(), assignments.end(),
                     [&next](const Assignment& earlier) { return earlier.target.field == next.target.field; });
}

std::optional<AskedField> ParseAskedField(std::string_view name, std::string& error) {
  const std::optional<NamedField> named = KnownField(name, error);
  if (!named) return std::nullopt;
  return AskedField{*named, std::string(name)};
}

std::vector<ShownValue> ShownValues(const std::vector<FieldValue>& values, bool english) {
  std::vector<ShownValue> shown;
  for (const FieldValue& value : values) {
    const NamedField named{value.field, english};
    // With `english`, the alias is printed and the value is on the window's scale; otherwise the
    // card's name and the card's value are used.
    shown.push_back({std::string(english ? value.field->alias : value.field->name), named.Shown(value.value)});
  }
  return shown;
}

ShownValue ShownAsAsked(const AskedField& asked, int cardValue, bool english) {
  // A name that carries the window scale keeps that scale even without `english`, so the value
  // comes back on the scale the user asked by.
  const NamedField named{asked.named.field, english || asked.named.windowScale};
  // With `english`, the alias replaces the name the user typed.
  return {english ? std::string(named.field->alias) : asked.typed, named.Shown(cardValue)};
}

std::string FormatLines(const std::vector<ShownValue>& values) {
  std::string text;
  for (const ShownValue& value : values) text.append(value.name).append("=").append(std::to_string(value.value)).append("\n");
  return text;
}

std::string FormatJson(const std::vector<ShownValue>& values) {
  std::string text = "{";
  for (const ShownValue& value : values) {
    // The separator goes before every value except the first, because the text is just "{" until
    // one value is written.
    if (text.size() > 1) text.append(", ");
    text.append("\"").append(value.name).append("\": ").append(std::to_string(value.value));
  }
  return text + "}\n";
}

// Both FieldValue overloads convert to ShownValue first, so all value output goes through one pair
// of printers.
std::string FormatLines(const std::vector<FieldValue>& values, bool english) { return FormatLines(ShownValues(values, english)); }

std::string FormatJson(const std::vector<FieldValue>& values, bool english) { return FormatJson(ShownValues(values, english)); }

}  // namespace t6::ctl
