#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/model/field_table.h"
#include "remote/panel_link.h"

namespace t6::remote {

// The fields the page has a slider for, by card name, in the page's order.
inline constexpr std::string_view kPageSliders[] = {"micVol", "monitorVol", "musicVol", "recordVol", "rebvol", "eqTone"};

// The page's fields as JSON, each with its range and offset on the window's scale and its
// captions, read from `table`: what the page draws its controls from.
std::string FieldsJson(const FieldTable& table);
// What the page shows of the panel's state, as JSON: the panel there, the card connected, a
// firmware write running, the battery, and the page's fields and the scene as the card holds them.
std::string StateJson(const Snapshot& snapshot);

// "micVol=3": a page's field and a value in its range; nothing for anything else.
std::optional<std::pair<std::string, int>> PageSetting(const FieldTable& table, std::string_view body);

}  // namespace t6::remote
