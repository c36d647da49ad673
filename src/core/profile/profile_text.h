#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/card/card.h"
#include "core/card/card_state.h"

namespace t6 {

// A saved profile is one JSON object of FIELD: VALUE members (any subset of the fields, each by any
// of its names: its card name, its English alias or the English window's caption), with "model"
// and "firmware" beside them for reference only. A value is what t6ctl's set takes for the name:
// a number on the name's scale (the pitch by its alias as the window reads it), a value's name,
// a switch's word or true/false.

// One member of a profile: the field, the value it is to take, and the name the profile gave it.
struct ProfileEntry {
  const FieldInfo* field = nullptr;
  int value = 0;
  std::string name;
};

// Every member checked (a field of `table` named once and unambiguously, a value it takes); on the
// first fault returns nothing and says why in one line.
std::optional<std::vector<ProfileEntry>> ParseProfile(const FieldTable& table, std::string_view text, std::string& error);

// What Card::Set takes to put the profile on the card.
std::vector<FieldSetting> ProfileSettings(const std::vector<ProfileEntry>& entries);

// The profile of every field the card reported in this link that its firmware knows, in record
// order; `english` names the fields by their aliases, with their values as the window shows them.
std::string CardProfileText(const CardState& state, bool english);

// Whether the card, as it reported itself in this link, holds every value the profile names; a
// profile that names none is no setting of the card's.
bool CardHoldsProfile(const CardState& state, const std::vector<ProfileEntry>& entries);

}  // namespace t6
