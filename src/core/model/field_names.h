#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/field_table.h"

namespace t6 {

// A field as a user named it, and the scale its values are on. The card's own name reads the
// card's number; every other name (the English alias, the English window's caption) reads the value
// as the window shows it, which differs for a field the window shows with an offset: the pitch is
// -4..+4 by its alias and 0..8 by its card name.
struct NamedField {
  const FieldInfo* field = nullptr;
  bool windowScale = false;

  int Offset() const { return windowScale ? field->shownOffset : 0; }
  int Shown(int cardValue) const { return cardValue + Offset(); }
  int Min() const { return Shown(field->min); }
  int Max() const { return Shown(field->max); }
};

// A caption as a name is typed: lower-cased, a hyphen for each space ("Hi Cut": "hi-cut").
std::string CaptionName(std::string_view caption);

// The fields `name` may mean: the one with that card name or alias; else each whose English
// caption it is (several where the window gives more than one field that caption); else none.
std::vector<NamedField> FieldsNamed(const FieldTable& table, std::string_view name);

// The one field `name` means; else nothing, and why: no field has that name, or it is the caption
// of several.
std::optional<NamedField> NameField(const FieldTable& table, std::string_view name, std::string& error);

// The card's value for what a user gave: a whole number on the name's scale (a leading sign
// allowed), a name of one of its values (t6ctl's, or the English window's, case aside) or, for a
// switch, on/off, true/false or yes/no; nothing for anything else or a value out of its range.
std::optional<std::uint8_t> CardValueOf(const NamedField& named, std::string_view text);
// The card's value for a whole number on the name's scale; nothing when it is out of range.
std::optional<std::uint8_t> CardValueOf(const NamedField& named, long long number);

// The range on the name's scale: "0..8", or "-4..+4" for the pitch by its alias.
std::string RangeText(const NamedField& named);
// What a field takes besides its numbers: "on, off" or "chat, singing, mc, other"; empty for
// numbers alone.
std::string ValueNamesText(const FieldInfo& field);
// What the field takes, for a refusal: "the range is 0..3, or chat, singing, mc, other".
std::string TakesText(const NamedField& named);

}  // namespace t6
