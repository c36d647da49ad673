#pragma once

#include <string_view>

#include "core/model/field_table.h"

namespace t6 {

// The field table of a card that identified itself as `model` (the model text it sent). The Ventra
// t6 is the one model this program knows, and every card it opens carries the t6's USB ids, so
// every card is a t6 until a second model, told apart here, shares them.
const FieldTable& TableOfModel(std::string_view model);

}  // namespace t6
