#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/card/card.h"
#include "core/card/card_state.h"

namespace t6 {

// A saved profile is one JSON object of FIELD: VALUE members (card names or English aliases, any
// subset of the fields), with "model" and "firmware" beside them for reference only.

// One member of a profile: the field, the value it is to take, and the name the profile gave it.
struct ProfileEntry {
  const FieldInfo* field = nullptr;
  int value = 0;
  std::string name;
};

// Every member checked (a known field of `table`, named once, a whole number in its range); on the
// first fault returns nothing and says why in one line.
std::optional<std::vector<ProfileEntry>> ParseProfile(const FieldTable& table, std::string_view text, std::string& error);

// What Card::Set takes to put the profile on the card.
std::vector<FieldSetting> ProfileSettings(const std::vector<ProfileEntry>& entries);

// The profile of every field the card reported in this link that its firmware knows, in record
// order; `english` names the fields by their aliases.
std::string CardProfileText(const CardState& state, bool english);

// Whether the card, as it reported itself in this link, holds every value the profile names; a
// profile that names none is no setting of the card's.
bool CardHoldsProfile(const CardState& state, const std::vector<ProfileEntry>& entries);

}  // namespace t6
