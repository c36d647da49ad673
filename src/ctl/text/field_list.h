#pragma once

#include <string>

#include <json/value.h>

namespace t6::ctl {

// Every field the command line knows: name, alias, the English window's caption, range, record,
// the firmware it needs, what it does and what else it takes; as an aligned table, or as a JSON
// array of objects.
std::string FieldTable();
Json::Value FieldList();

}  // namespace t6::ctl
