/*
 * Turns what a user types into fields and card bytes, and writes the texts that tell what a field
 * takes. FieldsNamed tries the table's card name or alias first and only then English captions;
 * NameField narrows that to one field or an error. CardValueOf reads a number on the NamedField's
 * scale or a value name, and RangeText and TakesText describe that same scale back.
 */
#include "core/model/field_names.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace t6 {

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Passing both ends makes std::equal compare lengths too, so "on" does not match "one".
bool SameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::optional<long long> WholeNumber(std::string_view text) {
  // from_chars takes no leading '+', so one is dropped; "+-5" is left whole so it fails rather
  // than reading -5.
  if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
  long long number = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Empty text (a lone "+" too), overflow or trailing characters such as "5x" give nothing.
  if (text.empty() || problem != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return number;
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

// A value by t6ctl's name for it or by the English window's caption of it.
std::optional<int> NamedValue(const FieldInfo& field, std::string_view text) {
  for (std::size_t at = 0; at < field.valueNames.size(); ++at) {
    // Names count from the field's min: "mc" is the third scene name, so 0 + 2 = 2.
    if (SameLetters(text, field.valueNames[at])) return field.min + static_cast<int>(at);
  }
  for (std::size_t at = 0; at < field.windowValueNames.size(); ++at) {
    // Window captions match as typed: "Host 1" is entered as "host-1".
    if (SameLetters(text, CaptionName(field.windowValueNames[at]))) return field.min + static_cast<int>(at);
  }
  // Switch words come last, so a switch's own names ("ctia", "omtp") are read first.
  if (IsSwitch(field)) return SwitchWord(text);
  return std::nullopt;
}

// Zero and negatives carry their own sign: "+4", "0", "-4".
std::string Signed(int value) { return (value > 0 ? "+" : "") + std::to_string(value); }

}  // namespace

std::string CaptionName(std::string_view caption) {
  std::string name;
  for (const char c : caption) name += c == ' ' ? '-' : Lower(c);
  return name;
}

std::vector<NamedField> FieldsNamed(const FieldTable& table, std::string_view name) {
  // A card name or alias ends the search; windowScale is set unless the card name itself was
  // given.
  if (const FieldInfo* field = table.Find(name)) return {{field, field->name != name}};
  std::vector<NamedField> named;
  for (const RecordKind kind : table.Records()) {
    for (const FieldInfo& field : table.InRecord(kind)) {
      // Captions are shared, so "preset" gives all four scene presets and "level" both the reverb
      // and effect volumes.
      if (!field.englishCaption.empty() && CaptionName(field.englishCaption) == name) named.push_back({&field, true});
    }
  }
  return named;
}

std::optional<NamedField> NameField(const FieldTable& table, std::string_view name, std::string& error) {
  const std::vector<NamedField> named = FieldsNamed(table, name);
  if (named.size() == 1) return named.front();
  if (named.empty()) {
    error = "unknown field '" + std::string(name) + "' (t6ctl fields lists them)";
    return std::nullopt;
  }
  error = "'" + std::string(name) + "' is the window's caption of several fields: ";
  for (std::size_t at = 0; at < named.size(); ++at) {
    error += std::string(at == 0 ? "" : at + 1 == named.size() ? " or " : ", ") + std::string(named[at].field->alias);
  }
  error += "; name one of them";
  return std::nullopt;
}

std::optional<std::uint8_t> CardValueOf(const NamedField& named, long long number) {
  // The range is checked on the name's scale: the pitch by its alias takes -4..4, and -1 becomes
  // -1 - (-4) = 3.
  if (number < named.Min() || number > named.Max()) return std::nullopt;
  return static_cast<std::uint8_t>(number - named.Offset());
}

std::optional<std::uint8_t> CardValueOf(const NamedField& named, std::string_view text) {
  if (const std::optional<long long> number = WholeNumber(text)) return CardValueOf(named, *number);
  // A value name already gives the card's value, so it is not shifted by Offset.
  if (const std::optional<int> value = NamedValue(*named.field, text)) return static_cast<std::uint8_t>(*value);
  return std::nullopt;
}

std::string RangeText(const NamedField& named) {
  // With no offset the plain card range is used, without signs: "0..8".
  if (named.Offset() == 0) return RangeText(*named.field);
  return Signed(named.Min()) + ".." + Signed(named.Max());
}

std::string ValueNamesText(const FieldInfo& field) {
  std::string text;
  for (const std::string_view name : field.valueNames) text += (text.empty() ? "" : ", ") + std::string(name);
  // A switch adds on/off after its own names: "ctia, omtp, on, off".
  if (IsSwitch(field)) text += std::string(text.empty() ? "" : ", ") + "on, off";
  return text;
}

std::string TakesText(const NamedField& named) {
  std::string text = "the range is " + RangeText(named);
  if (const std::string names = ValueNamesText(*named.field); !names.empty()) text += ", or " + names;
  // By its card name a field the window shows otherwise is the card's number: say where the
  // window's is.
  if (!named.windowScale && named.field->shownOffset != 0) {
    // For the pitch by its card name: "the range is 0..8; as the window reads it, pitch is
    // -4..+4".
    text += "; as the window reads it, " + std::string(named.field->alias) + " is " + RangeText(NamedField{named.field, true});
  }
  return text;
}

}  // namespace t6
